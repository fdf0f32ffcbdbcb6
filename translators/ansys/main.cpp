/*
 * Translates the ANSYS archive read from standard input, with today's title date, inside
 * textio::run_program.
 */
#include <iostream>

#include "textio/stop.h"
#include "translators/ansys/translate_ansys_archive.h"
#include "translators/model_files/title_date.h"

int main() {
  return orvanta::textio::run_program([] {
    orvanta::translators::ansys::translate_ansys_archive(std::cin, orvanta::translators::todays_title_date());
  });
}
