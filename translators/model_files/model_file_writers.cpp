/*
 * Writes input.dat and input.plt from a TranslatedModel. write_input_dat emits a header of fixed
 * run settings, whose title and counts record depend on the profile, and then four blocks: nodes,
 * elements with their boundary condition, field points and field cells, each after a $ record.
 * write_input_plt writes one Tecplot zone for the triangles and, only when there are field points,
 * a second zone for the cells. Indices stored from 0 are printed from 1 throughout, and
 * fixed-column integers go through whole_integer or spaced_integer so that wide numbers stay
 * readable.
 */
#include "translators/model_files/model_file_writers.h"

#include <cstdint>
#include <string>

#include "textio/format.h"

namespace orvanta::translators {

namespace {

using textio::format_e;
using textio::format_f;
using textio::format_i;
using textio::free_form_line;

// An integer right-justified in `width` columns; one too wide for them is written whole
// instead of as asterisks, which the solver could not read.
std::string whole_integer(std::int64_t value, int width) {
  const std::string digits = std::to_string(value);
  const auto columns = static_cast<std::size_t>(width);
  // Example: 42 in width 6 gives four blanks and then 42, while 1234567 in width 6 comes back as
  // all seven digits.
  return digits.size() >= columns ? digits : std::string(columns - digits.size(), ' ') + digits;
}

// The same, with a blank before a number that fills its columns, so that the solver's
// free-form read never takes it together with the number before it.
std::string spaced_integer(std::int64_t value, int width) {
  std::string text = whole_integer(value, width);
  // A padded result already starts with a blank, so only a number as wide as or wider than its
  // columns gets one more; for example, 123456 in width 6 becomes " 123456".
  if (text.front() != ' ') text.insert(text.begin(), ' ');
  return text;
}

// Node coordinates and triangle values share this one field form: 24 wide, 15 as the precision
// argument and 'D' as the letter, so both blocks change together.
std::string d_field(double value) { return format_e(value, 24, 15, 'D'); }

void write_header(std::ostream& out, const TranslatedModel& model, HeaderProfile profile, std::string_view title_date) {
  // Only the title line, the job line and the end of the counts record differ between profiles;
  // the other records are the same fixed settings for both.
  const bool ansys = profile == HeaderProfile::ansys;
  if (ansys) {
    out << " A BEM Model Built with ANSYS(R) for Acoustic Wave Analysis," << std::string(9, ' ') << title_date << '\n';
    out << "  Complete      1         1" << std::string(12, ' ') << " ! Job Type (Complete/Field Only/ATM/Use ATM);"
        << " Solver (1=FMM/2=ACA/3=CBEM/4=HFBEM); No. threads\n";
  } else {
    out << " A BEM Model from Nastran Bulk Data for Acoustic Wave Analysis," << std::string(6, ' ') << title_date
        << '\n';
    out << "  Complete      1" << std::string(23, ' ')
        << "! Job Type (Complete/Field Only), Solver Type (1=FMM BEM/2=ACA BEM/3=Conv BEM)\n";
  }
  out << "      Full      0      0.d0             ! Problem Space, Symmetry Plane,"
         " Symmetry Plane Property (1=Rigid/-1=Soft)\n";
  // The first count starts the record and the field-point count follows a blank, so
  // neither needs a guard blank.
  out << format_i(static_cast<std::int64_t>(model.triangles.size()), 10)
      << spaced_integer(static_cast<std::int64_t>(model.nodes.size()), 10) << ' '
      << whole_integer(static_cast<std::int64_t>(model.field_points.size()), 6)
      << spaced_integer(static_cast<std::int64_t>(model.cells.size()), 6)
      << (ansys ? "    1  ! Nos. of Boundary Elements/Nodes and Field Points/Cells, No. of panels\n"
                : "       ! Nos. of Boundary Elements/Nodes and Field Points/Cells\n");
  out << "      0         0                       ! No. of plane incident waves,"
         " User defined sources (1=Yes/0=No)\n";
  out << "      0         0                       ! No. of monopole sources, No. of dipole sources\n";
  // The sound speed and density written here are constants and are not taken from the model.
  out << format_f(343.0, 10, 2) << format_f(1.29, 10, 2)
      << "  2.d-5  1.d-12  0. ! cspeed (c), density (rou), ref. sound pressure (phi_ref),"
         " ref. intensity (I_ref), k ratio\n";
  // Both frequency bounds are the same fixed value and the count is 1, so every translated run
  // covers a single frequency.
  out << format_f(54.59, 10, 2) << format_f(54.59, 10, 2) << "      1     0    0"
      << "  ! Freq1, Freq2, No. freqs, NOctave, Update BCs for each frequency (1=Yes/0=No)\n";
  out << "      0" << std::string(9, ' ') << '3' << std::string(9, ' ') << '1' << std::string(5, ' ')
      << "0  One  ! HBIE (1=Yes/0=No), nruleb, nrulef, Animation (1=Yes/0=No),"
         " Tecplot Data (All/One)\n";
}

}  // namespace

void write_input_dat(std::ostream& out, const TranslatedModel& model, HeaderProfile profile,
                     std::string_view title_date) {
  write_header(out, model, profile, title_date);

  out << free_form_line({"$ Nodes:"}) << '\n';
  // Node numbers are positions in model.nodes plus one; no source ids reach this writer.
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    const Point& p = model.nodes[i];
    out << whole_integer(static_cast<std::int64_t>(i + 1), 8) << d_field(p[0]) << d_field(p[1]) << d_field(p[2])
        << '\n';
  }

  out << free_form_line({"$ Elements and Boundary Conditions:"}) << '\n';
  // Each triangle needs a matching entry in model.values at the same index t, so values must be at
  // least as long as triangles.
  for (std::size_t t = 0; t < model.triangles.size(); ++t) {
    const auto& corners = model.triangles[t];
    // Three blanks stand before the first corner.
    out << format_i(static_cast<std::int64_t>(t + 1), 10) << "   " << whole_integer(corners[0] + 1, 8)
        << spaced_integer(corners[1] + 1, 8) << spaced_integer(corners[2] + 1, 8);
    // The fixed 2 is the boundary-condition type of every element; after it comes, in parentheses,
    // the triangle's value and a fixed zero.
    out << "     "
        << "   2   (" << d_field(model.values[t]) << "   0.000000000000000D+00)\n";
  }

  out << free_form_line({"$ Field Points"}) << '\n';
  for (std::size_t k = 0; k < model.field_points.size(); ++k) {
    const Point& p = model.field_points[k];
    // Field points use 9 as the precision argument, fewer than the 15 used for node coordinates.
    out << format_i(static_cast<std::int64_t>(k + 1), 10) << format_e(p[0], 24, 9, 'D') << format_e(p[1], 24, 9, 'D')
        << format_e(p[2], 24, 9, 'D') << '\n';
  }

  out << free_form_line({"$ Field Cells"}) << '\n';
  for (std::size_t c = 0; c < model.cells.size(); ++c) {
    const auto& corners = model.cells[c];
    // Cells are written free-form rather than in fixed columns, with the cell number narrowed to
    // 32 bits.
    out << free_form_line(
               {static_cast<std::int32_t>(c + 1), corners[0] + 1, corners[1] + 1, corners[2] + 1, corners[3] + 1})
        << '\n';
  }
  out << free_form_line({"$ End of the File"}) << '\n';
}

namespace {

// One zone: its header record, the points, an empty record, then the corners of each
// element numbered from 1.
template <std::size_t Corners>
void write_zone(std::ostream& out, std::string_view name, const std::vector<Point>& points,
                const std::vector<std::array<std::int32_t, Corners>>& elements, std::string_view zone_type) {
  // The zone header is made of five free-form items: the title text ending in N=, the point count,
  // ", E=", the element count and the packing text.
  const std::string title = "ZONE T=\"" + std::string(name) + "\", N=";
  const std::string packing = "DATAPACKING=POINT, ZONETYPE=" + std::string(zone_type);
  out << free_form_line({title, static_cast<std::int32_t>(points.size()), ", E=",
                         static_cast<std::int32_t>(elements.size()), packing})
      << '\n';
  // One point per row matches DATAPACKING=POINT.
  for (const Point& p : points) out << format_e(p[0], 15, 7) << format_e(p[1], 15, 7) << format_e(p[2], 15, 7) << '\n';
  out << free_form_line() << '\n';
  for (const auto& corners : elements) {
    // Corners shift from the stored 0-based indices to the 1-based numbering that Tecplot
    // connectivity uses.
    for (const std::int32_t corner : corners) out << format_i(corner + 1, 15);
    out << '\n';
  }
}

}  // namespace

void write_input_plt(std::ostream& out, const TranslatedModel& model) {
  out << free_form_line({"TITLE = \"A BEM Model for Acoustic Analysis\" "}) << '\n';
  out << free_form_line({"VARIABLES = \"X\", \"Y\", \"Z\""}) << '\n';
  write_zone(out, "Model", model.nodes, model.triangles, "FETRIANGLE");
  // Without field points no second zone is written, even when model.cells is not empty.
  if (model.field_points.empty()) return;
  write_zone(out, "Field Points", model.field_points, model.cells, "FEQUADRILATERAL");
}

}  // namespace orvanta::translators
