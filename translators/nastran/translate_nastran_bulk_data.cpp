#include "translators/nastran/translate_nastran_bulk_data.h"

#include "textio/messages.h"
#include "translators/model_files/project_translation.h"
#include "translators/nastran/nastran_bulk_data.h"
#include "translators/nastran/nastran_model.h"

namespace orvanta::translators::nastran {

void translate_nastran_bulk_data(std::istream& folder_input, std::string_view title_date) {
  static constexpr TranslatorProfile profile{
      " Nastran bulk data file (Nastran_Model.blk) location is:", "Nastran_Model.blk",
      "  Nastran bulk data file (Nastran_Model.blk) not found. Program stopped!", HeaderProfile::nastran};
  translate_project_folder(folder_input, title_date, profile,
                           [](std::istream& model_file, const std::string& file_name) {
                             return build_nastran_model(read_nastran_bulk_data(model_file, file_name));
                           });
  textio::write_console(" Translation from Nastran to BEM is done!");
}

}  // namespace orvanta::translators::nastran
