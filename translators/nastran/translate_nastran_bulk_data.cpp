#include "translators/nastran/translate_nastran_bulk_data.h"

#include <fstream>
#include <sstream>

#include "textio/messages.h"
#include "textio/stop.h"
#include "translators/model_files/model_file_writers.h"
#include "translators/model_files/project_files.h"
#include "translators/nastran/nastran_bulk_data.h"
#include "translators/nastran/nastran_model.h"

namespace orvanta::translators::nastran {

void translate_nastran_bulk_data(std::istream& folder_input, std::string_view title_date) {
  textio::write_console(" Nastran bulk data file (Nastran_Model.blk) location is:");
  const std::string folder = read_project_folder(folder_input);
  textio::write_console("   " + folder);

  const auto model_path = project_file(folder, "Nastran_Model.blk");
  const auto dat_path = project_file(folder, "input.dat");
  const auto plt_path = project_file(folder, "input.plt");
  std::ifstream model_file(model_path);
  if (!model_file) textio::stop_run("  Nastran bulk data file (Nastran_Model.blk) not found. Program stopped!");
  for (const auto& path : {dat_path, plt_path}) {
    if (!can_write_file(path)) textio::fail_input(path.string(), 0, "cannot be created");
  }

  const NastranBulkData data = read_nastran_bulk_data(model_file, model_path.string());
  const TranslatedModel model = build_nastran_model(data);

  // Both files are formed whole before either is replaced, so a run that ends early
  // leaves their old content.
  std::ostringstream dat;
  write_input_dat(dat, model, HeaderProfile::nastran, title_date);
  std::ostringstream plt;
  write_input_plt(plt, model);
  write_text_file(dat_path, dat.str());
  write_text_file(plt_path, plt.str());

  textio::write_console(" Translation from Nastran to BEM is done!");
}

}  // namespace orvanta::translators::nastran
