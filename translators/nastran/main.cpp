/*
 * Entry point of the Nastran translator: inside run_program, it reads the project folder from
 * standard input and stamps today's date.
 */
#include <iostream>

#include "textio/stop.h"
#include "translators/model_files/title_date.h"
#include "translators/nastran/translate_nastran_bulk_data.h"

int main() {
  return orvanta::textio::run_program([] {
    orvanta::translators::nastran::translate_nastran_bulk_data(std::cin, orvanta::translators::todays_title_date());
  });
}
