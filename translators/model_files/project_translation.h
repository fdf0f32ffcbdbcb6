#pragma once
// The run both translators share: the project folder typed on standard input, the model
// file in it turned into a translated model, and input.dat and input.plt written beside it.
#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "translators/model_files/model_file_writers.h"
#include "translators/model_files/translated_model.h"

namespace orvanta::translators {

// What sets one translator's run apart from the other's.
struct TranslatorProfile {
  std::string_view prompt;           // the console line before the folder is read
  std::string_view model_file_name;  // the file read from the folder
  std::string_view not_found;        // the stop text when that file cannot be opened
  HeaderProfile header;
};

// Reads the opened model file into a model; `file_name` names it in reader failures.
using ModelBuilder = std::function<TranslatedModel(std::istream& model_file, const std::string& file_name)>;

// Prompt, folder and its echo; the model file must open and both output files must be
// writable before anything is read; then the model, and both files written whole before
// either is replaced, so a run that ends early leaves the folder as it was. Returns the
// model written, for the translator's closing lines.
TranslatedModel translate_project_folder(std::istream& folder_input, std::string_view title_date,
                                         const TranslatorProfile& profile, const ModelBuilder& build_model);

}  // namespace orvanta::translators
