#pragma once
// Incident fields of the built-in sources (plane waves, monopoles, dipoles) and their
// normal derivatives, and the terms cbie*p_inc + beta*dp_inc/dn they add to the right-hand
// side at every collocation point. In a half space every source has its image: the
// reflected plane wave (direction mirrored, amplitude RHCoef*A), the image monopole
// (RHCoef*Q) and the image dipole (position and axis mirrored, RHCoef*D). A source on the
// plane, or a wave parallel to it, keeps its image, which then coincides with it, so that
// the field does not jump when a source moves off the plane by a rounding error.
#include <span>

#include "solver/bem/collocation_entry.h"
#include "solver/common/boundary_model.h"
#include "solver/common/incident_sources.h"

namespace orvanta {

struct IncidentValue {
  Complex p;
  Complex dpdn;  // along the normal passed with the point
};

// A plane wave A exp(ik dhat.x), dhat = d/|d|; a zero direction gives dhat.x = dhat.n = 0.
IncidentValue plane_wave_field(Complex amplitude, const Point3& direction, Complex k, const Point3& x, const Point3& n);
// Q G(|s - x|) and its derivative at x along n; r = |s - x| must not be 0.
IncidentValue monopole_field(Complex strength, const Point3& position, Complex k, const Point3& x, const Point3& n);
// D (e . grad_x G) and its derivative at x along n; r must not be 0.
IncidentValue dipole_field(Complex strength, const Point3& position, const Point3& axis, Complex k, const Point3& x,
                           const Point3& n);

// Any incident field: plane waves, monopoles, dipoles or the user field of input.inc.
bool has_incident_field(const IncidentSources& sources, bool user_incident);

// Which kind of source sits at zero distance from a point (directly or by its image).
enum class SourceAtPoint { none, monopole, dipole };

// The whole built-in incident field at x (plane waves, then monopoles, then dipoles, each
// followed by its image in a half space). The derivative is formed only when asked for.
// A monopole or dipole at distance exactly 0 is reported in `hit` (monopoles first) and
// contributes nothing.
IncidentValue incident_field_at(const IncidentSources& sources, const BurtonMillerEquation& eq, const Point3& x,
                                const Point3& n, bool with_derivative, SourceAtPoint& hit);

// How a monopole at zero distance from a collocation point is reported: the conventional
// solve names a monopole in the full space and a source in the half space; the FMM solve
// names a source in both.
enum class MonopoleStopWording { by_space, source };

// The terms of each kind of source, added to b at every collocation point. A monopole or
// dipole at zero distance from a collocation point (or whose image is) stops the run after
// the parallel region, with the message of its kind.
void add_plane_waves_to_rhs(const BoundaryModel& model, const IncidentSources& sources, const BurtonMillerEquation& eq,
                            std::span<Complex> b);
void add_monopoles_to_rhs(const BoundaryModel& model, const IncidentSources& sources, const BurtonMillerEquation& eq,
                          std::span<Complex> b, MonopoleStopWording wording = MonopoleStopWording::by_space);
void add_dipoles_to_rhs(const BoundaryModel& model, const IncidentSources& sources, const BurtonMillerEquation& eq,
                        std::span<Complex> b);

// All three, in that order.
void add_incident_terms_to_rhs(const BoundaryModel& model, const IncidentSources& sources,
                               const BurtonMillerEquation& eq, std::span<Complex> b,
                               MonopoleStopWording wording = MonopoleStopWording::by_space);

// The boundary group of input.inc (read before the solve into `sources`): b(j) += u_j + beta t_j.
void add_user_incident_to_rhs(const IncidentSources& sources, const BurtonMillerEquation& eq, std::span<Complex> b);

}  // namespace orvanta
