#pragma once
// output_tecplot.plt: the boundary mesh and the field-point mesh with pressure, velocity,
// levels and scattered parts in Tecplot point format, optionally followed by 21
// animation frames over one period.
#include <cstdint>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

#include "solver/common/boundary_model.h"
#include "solver/common/field_results.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// Element values carried to the mesh nodes: per node the mean over the element corners
// that reference it (0 for a node no element uses), and the number of those corners.
struct NodalAverages {
  std::vector<Complex> node_p;
  std::vector<Complex> node_v;
  std::vector<std::int64_t> node_count;
};

// Every node sums its corners in element order, so the averages are the serial sums
// whatever the thread count.
NodalAverages average_element_values_at_nodes(const BoundaryModel& model, std::span<const Complex> element_p,
                                              std::span<const Complex> element_v);

// cos and sin of the phase of animation frame k (1..21), (k - 1) * 18 degrees, exact at
// multiples of 90 degrees.
std::pair<double, double> animation_frame_cos_sin(int frame);

// A data set is written at every frequency when tecplot_data is "All" or "all", else at
// the last frequency only.
bool tecplot_data_set_due(const RunParameters& run, std::int64_t ifreq);

// Appends the data set of frequency `ifreq` (1-based) when it is due: `solution` holds the
// element pressures, model.bc_value the element normal velocities. Then writes the closing
// lines to the console and output.log.
void write_tecplot_zones(std::ostream& plt, const BoundaryModel& model, const RunParameters& run,
                         std::span<const Complex> solution, const FieldResults& field, std::int64_t ifreq);

}  // namespace orvanta
