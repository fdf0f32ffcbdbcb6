/*
 * Runs the ANSYS translation through the shared project-folder run. It supplies a builder that
 * reads the archive file and converts what it read into a model, then reports the triangle and
 * node counts of the model that was written. The profile fixes the prompt, the file looked for,
 * the stop text when that file is missing, and the ANSYS header.
 */
#include "translators/ansys/translate_ansys_archive.h"

#include <cstdint>

#include "textio/format.h"
#include "textio/messages.h"
#include "translators/ansys/ansys_archive.h"
#include "translators/ansys/ansys_model.h"
#include "translators/model_files/project_translation.h"

namespace orvanta::translators::ansys {

void translate_ansys_archive(std::istream& folder_input, std::string_view title_date) {
  static constexpr TranslatorProfile profile{" ANSYS archive file (ANSYS_Model.cdb) location is:", "ANSYS_Model.cdb",
                                             "  ANSYS archive file (ANSYS_Model.cdb) not found. Program stopped!",
                                             HeaderProfile::ansys};
  const TranslatedModel model = translate_project_folder(
      folder_input, title_date, profile, [](std::istream& archive_file, const std::string& file_name) {
        return build_ansys_model(read_ansys_archive(archive_file, file_name));
      });

  // The two counts are narrowed to 32-bit integers for the free-form line, triangles first and
  // nodes second.
  textio::write_console(textio::free_form_line(
      {"  M, N = ", static_cast<std::int32_t>(model.triangles.size()), static_cast<std::int32_t>(model.nodes.size())}));
  textio::write_console(" Translation from ANSYS to BEM is done!");
}

}  // namespace orvanta::translators::ansys
