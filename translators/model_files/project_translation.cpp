/*
 * Drives one translation. It prompts for the project folder and echoes it, opens the model file,
 * sets up both replacements, builds the model, writes both files, finishes both and only then
 * commits them. Any stop before the commits leaves the destructors to delete the temporary files.
 */
#include "translators/model_files/project_translation.h"

#include <fstream>

#include "textio/messages.h"
#include "textio/stop.h"
#include "textio/project_folder.h"
#include "translators/model_files/project_files.h"

namespace orvanta::translators {

TranslatedModel translate_project_folder(std::istream& folder_input, std::string_view title_date,
                                         const TranslatorProfile& profile, const ModelBuilder& build_model) {
  textio::write_console(profile.prompt);
  const std::string folder = textio::read_project_folder(folder_input);
  textio::write_console("   " + folder);

  const auto model_path = textio::project_file(folder, profile.model_file_name);
  const auto dat_path = textio::project_file(folder, "input.dat");
  const auto plt_path = textio::project_file(folder, "input.plt");
  std::ifstream model_file(model_path);
  // The replacements are created only after the model file opens, so a missing model file leaves
  // no temporary files behind.
  if (!model_file) textio::stop_run(profile.not_found);
  FileReplacement dat(dat_path);
  FileReplacement plt(plt_path);

  TranslatedModel model = build_model(model_file, model_path.string());

  write_input_dat(dat.stream(), model, profile.header, title_date);
  write_input_plt(plt.stream(), model);
  dat.finish();
  plt.finish();
  // The renames run one after the other: input.dat takes its name before input.plt does.
  dat.commit();
  plt.commit();
  return model;
}

}  // namespace orvanta::translators
