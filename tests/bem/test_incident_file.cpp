// input.inc groups: layout, values, record numbers in place, early end of file.
#include <gtest/gtest.h>

#include <sstream>

#include "solver/bem/incident_file.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// Records mix CRLF and LF endings, space and comma separators and trailing words, and the
// expectations show all of them are read. The boundary group's two header records come first; the
// field group then continues on the same reader with its one header record, so the groups are read
// in this order.
TEST(IncidentFile, BoundaryThenFieldGroup) {
  std::istringstream in(
      "Frequency 1: boundary\r\n"
      "  element, u, du/dn\n"
      "1 (1.0, 0.0) (0.0, 0.0)\n"
      "2, (0.5,-0.25), (2.0, 1.0)  trailing words\n"
      "field points\n"
      "1 (3.0, 0.0) (0.0, -1.0)\n");
  textio::FreeFormReader reader(in, "input.inc");
  IncidentSources sources;
  read_incident_boundary_group(reader, 2, sources);
  ASSERT_EQ(sources.user_boundary_p.size(), 2u);
  EXPECT_EQ(sources.user_boundary_p[0], Complex(1.0, 0.0));
  EXPECT_EQ(sources.user_boundary_p[1], Complex(0.5, -0.25));
  EXPECT_EQ(sources.user_boundary_dpdn[1], Complex(2.0, 1.0));
  const IncidentFieldGroup field = read_incident_field_group(reader, 1);
  EXPECT_EQ(field.p[0], Complex(3.0, 0.0));
  EXPECT_EQ(field.dpdn[0], Complex(0.0, -1.0));

  // With no field points the group is its header record alone.
  std::istringstream header_only("field points\n");
  textio::FreeFormReader empty(header_only, "input.inc");
  EXPECT_TRUE(read_incident_field_group(empty, 0).p.empty());
}

// Records 1 and 2 are the headers, so the second element record is record 4 of the file; the
// message counts records from the start of the file and names both the element found and the one
// expected.
TEST(IncidentFile, RecordOutOfPlaceStops) {
  std::istringstream in("a\nb\n1 (1,0) (0,0)\n3 (1,0) (0,0)\n");
  textio::FreeFormReader reader(in, "input.inc");
  IncidentSources sources;
  try {
    read_incident_boundary_group(reader, 2, sources);
    ADD_FAILURE() << "no stop";
  } catch (const textio::RunStop& stop) {
    EXPECT_EQ(stop.text, " Record 4 of input.inc holds element 3 where element 2 is expected. Program stopped!");
  }
}

// The group ends after one of its two elements, ends inside its headers, or holds x where a value
// belongs; each of these fails with an InputFailure naming input.inc.
TEST(IncidentFile, EarlyEndAndBadValuesFail) {
  for (const char* text : {"a\nb\n1 (1,0) (0,0)\n", "a\n", "a\nb\n1 (1,0) x\n2 (1,0) (0,0)\n"}) {
    SCOPED_TRACE(text);
    std::istringstream in(text);
    textio::FreeFormReader reader(in, "input.inc");
    IncidentSources sources;
    try {
      read_incident_boundary_group(reader, 2, sources);
      ADD_FAILURE() << "no failure";
    } catch (const textio::InputFailure& failure) {
      EXPECT_EQ(failure.file, "input.inc");
    }
  }
}

}  // namespace
}  // namespace orvanta
