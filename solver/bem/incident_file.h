#pragma once
// input.inc, the user incident field: per frequency one boundary group (two records passed
// over, then one record per element: number, incident pressure u, its normal derivative t
// at the element's collocation point) and one field group (one record passed over, then
// one record per field point: number, pressure, normal derivative). The file is read
// forward only; each record's number must equal its position in the group.
#include <cstdint>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/common/incident_sources.h"
#include "textio/free_form_reader.h"

namespace orvanta {

// Reads the next boundary group into sources.user_boundary_p and user_boundary_dpdn
// (nelem entries each). Every solve of the frequency uses these values.
void read_incident_boundary_group(textio::FreeFormReader& reader, std::int64_t nelem, IncidentSources& sources);

struct IncidentFieldGroup {
  std::vector<Complex> p;
  std::vector<Complex> dpdn;  // along the field point's normal
};

// Reads the next field group (nfield records).
IncidentFieldGroup read_incident_field_group(textio::FreeFormReader& reader, std::int64_t nfield);

}  // namespace orvanta
