#pragma once
// The nastran_translator run: the project folder from `folder_input`, Nastran_Model.blk
// in it turned into input.dat (with `title_date` in its title line) and input.plt.
#include <istream>
#include <string_view>

namespace orvanta::translators::nastran {

void translate_nastran_bulk_data(std::istream& folder_input, std::string_view title_date);

}  // namespace orvanta::translators::nastran
