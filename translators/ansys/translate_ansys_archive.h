#pragma once
// The ansys_translator run: the project folder from `folder_input`, ANSYS_Model.cdb in
// it turned into input.dat (with `title_date` in its title line) and input.plt.
#include <istream>
#include <string_view>

namespace orvanta::translators::ansys {

void translate_ansys_archive(std::istream& folder_input, std::string_view title_date);

}  // namespace orvanta::translators::ansys
