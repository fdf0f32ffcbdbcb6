#include "translators/ansys/translate_ansys_archive.h"

#include <fstream>
#include <sstream>

#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"
#include "translators/ansys/ansys_archive.h"
#include "translators/ansys/ansys_model.h"
#include "translators/model_files/model_file_writers.h"
#include "translators/model_files/project_files.h"

namespace orvanta::translators::ansys {

void translate_ansys_archive(std::istream& folder_input, std::string_view title_date) {
  textio::write_console(" ANSYS archive file (ANSYS_Model.cdb) location is:");
  const std::string folder = read_project_folder(folder_input);
  textio::write_console("   " + folder);

  const auto archive_path = project_file(folder, "ANSYS_Model.cdb");
  const auto dat_path = project_file(folder, "input.dat");
  const auto plt_path = project_file(folder, "input.plt");
  std::ifstream archive_file(archive_path);
  if (!archive_file) textio::stop_run("  ANSYS archive file (ANSYS_Model.cdb) not found. Program stopped!");
  for (const auto& path : {dat_path, plt_path}) {
    if (!can_write_file(path)) textio::fail_input(path.string(), 0, "cannot be created");
  }

  const AnsysArchive archive = read_ansys_archive(archive_file, archive_path.string());
  const TranslatedModel model = build_ansys_model(archive);

  // Both files are formed whole before either is replaced, so a run that ends early
  // leaves their old content.
  std::ostringstream dat;
  write_input_dat(dat, model, HeaderProfile::ansys, title_date);
  std::ostringstream plt;
  write_input_plt(plt, model);
  write_text_file(dat_path, dat.str());
  write_text_file(plt_path, plt.str());

  textio::write_console(textio::free_form_line(
      {"  M, N = ", static_cast<std::int32_t>(model.triangles.size()), static_cast<std::int32_t>(model.nodes.size())}));
  textio::write_console(" Translation from ANSYS to BEM is done!");
}

}  // namespace orvanta::translators::ansys
