#pragma once
// The two files a translator leaves in the project folder: input.dat, the solver's
// model and run description with fixed run settings, and input.plt, a Tecplot view of
// the boundary triangles and the field-point mesh.
#include <ostream>
#include <string_view>

#include "translators/model_files/translated_model.h"

namespace orvanta::translators {

// The two translators write the same model blocks under slightly different headers:
// the Nastran header names no thread count and no panel count.
enum class HeaderProfile { ansys, nastran };

// `title_date` is the nine-character stamp at the end of the title line ("05-MAR-24").
void write_input_dat(std::ostream& out, const TranslatedModel& model, HeaderProfile profile,
                     std::string_view title_date);

void write_input_plt(std::ostream& out, const TranslatedModel& model);

}  // namespace orvanta::translators
