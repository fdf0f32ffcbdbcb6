/*
 * Runs the Nastran translation through the shared project-folder driver. The driver is given this
 * translator's prompt, file name, not-found message and header kind, and it calls back with the
 * opened model file. The callback reads the cards, keeps the console lines for passed-over CQUAD4
 * cards, and returns the built model.
 */
#include "translators/nastran/translate_nastran_bulk_data.h"

#include <string>
#include <vector>

#include "textio/messages.h"
#include "translators/model_files/project_translation.h"
#include "translators/nastran/nastran_bulk_data.h"
#include "translators/nastran/nastran_model.h"

namespace orvanta::translators::nastran {

void translate_nastran_bulk_data(std::istream& folder_input, std::string_view title_date) {
  static constexpr TranslatorProfile profile{
      " Nastran bulk data file (Nastran_Model.blk) location is:", "Nastran_Model.blk",
      "  Nastran bulk data file (Nastran_Model.blk) not found. Program stopped!", HeaderProfile::nastran};
  std::vector<std::string> passed_over;
  translate_project_folder(folder_input, title_date, profile,
                           [&passed_over](std::istream& model_file, const std::string& file_name) {
                             const NastranBulkData data = read_nastran_bulk_data(model_file, file_name);
                             passed_over = passed_over_card_lines(data);
                             return build_nastran_model(data);
                           });
  // These lines are written only after translate_project_folder returns; they stay empty if the
  // callback never ran.
  for (const std::string& line : passed_over) textio::write_console(line);
  textio::write_console(" Translation from Nastran to BEM is done!");
}

}  // namespace orvanta::translators::nastran
