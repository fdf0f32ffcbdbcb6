/*
 * Reads the input.inc groups one record at a time through a forward-only FreeFormReader. Each
 * group first passes over its header records, stopping the run if the file ends there.
 * read_group_records then fills a value vector and a derivative vector from numbered records,
 * stopping on any number out of place. The boundary group writes into the caller's
 * IncidentSources; the field group is returned by value.
 */
#include "solver/bem/incident_file.h"

#include <algorithm>
#include <string>

#include "textio/stop.h"

namespace orvanta {
namespace {

void skip_or_fail(textio::FreeFormReader& reader) {
  if (!reader.skip_record()) {
    // record_number() + 1 names the record that was expected but missing.
    textio::fail_input(reader.file_name(), reader.record_number() + 1, "end of file inside an incident-field group");
  }
}

// Reads `count` records of (number, value, derivative); a number out of place stops the run.
void read_group_records(textio::FreeFormReader& reader, std::int64_t count, const char* what,
                        const char* block, std::vector<Complex>& values, std::vector<Complex>& derivatives) {
  // A negative count is clamped to 0, so both vectors come out empty and the loop reads nothing.
  values.assign(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), Complex{});
  derivatives.assign(values.size(), Complex{});
  for (std::int64_t j = 0; j < count; ++j) {
    std::int64_t number = 0;
    reader.read_or_fail({&number, &values[j], &derivatives[j]}, {j, count, block});
    // Numbers are 1-based: at j = 2 the record must hold 3, and a record holding 4 there stops the
    // run naming 4 where 3 is expected.
    if (number != j + 1) {
      textio::stop_run(" Record " + std::to_string(reader.record_number()) + " of input.inc holds " + what + " " +
                       std::to_string(number) + " where " + what + " " + std::to_string(j + 1) +
                       " is expected. Program stopped!");
    }
  }
}

}  // namespace

void read_incident_boundary_group(textio::FreeFormReader& reader, std::int64_t nelem, IncidentSources& sources) {
  skip_or_fail(reader);
  skip_or_fail(reader);
  read_group_records(reader, nelem, "element", "elements of a boundary group", sources.user_boundary_p,
                     sources.user_boundary_dpdn);
}

IncidentFieldGroup read_incident_field_group(textio::FreeFormReader& reader, std::int64_t nfield) {
  IncidentFieldGroup group;
  skip_or_fail(reader);
  read_group_records(reader, nfield, "field point", "field points of a field group", group.p, group.dpdn);
  return group;
}

}  // namespace orvanta
