/*
 * Evaluates the built-in incident fields (plane waves, monopoles and dipoles) and their half-space
 * images. It adds them to the right-hand side of the collocation system or sums them at a single
 * point. Each field gives a pressure and its derivative along a given normal. For the system these
 * are combined as cbie_weight*p plus hbie_coupling*dp/dn at each element centroid, with the
 * element normal. A source at zero distance from a point is skipped there and reported, and the
 * run stops only after the whole parallel loop has finished.
 */
#include "solver/bem/incident_field.h"

#include <atomic>
#include <cmath>
#include <stdexcept>

#include "textio/stop.h"

namespace orvanta {
namespace {

// Stop messages for a point source at a collocation point; add_monopoles_to_rhs picks between the
// first two.
constexpr const char* monopole_message = " A monopole source is located at a boundary node (r=0). Program stopped!";
constexpr const char* source_message = " A source is located at a boundary node (r=0). Program stopped!";
constexpr const char* dipole_message = " A dipole source is located at a boundary node (r=0). Program stopped!";

// Weighted term cbie*p + beta*dp/dn, each part skipped when its weight is exactly zero.
Complex weighted(const IncidentValue& v, const BurtonMillerEquation& eq) {
  Complex term;
  // A zero weight skips its product entirely, so a non-finite value in a term weighted by zero
  // never reaches the sum.
  if (eq.cbie_weight != 0.0) term += eq.cbie_weight * v.p;
  if (eq.with_hbie()) term += eq.hbie_coupling * v.dpdn;
  return term;
}

// The point sources of one kind with their images: calls visit(strength, position, axis)
// for the direct source and, in a half space, for its image.
template <typename Visit>
void for_each_monopole(const IncidentSources& s, const BurtonMillerEquation& eq, Visit&& visit) {
  for (std::int64_t m = 0; m < s.nsource; ++m) {
    visit(s.monopole_strength[m], s.monopole_position[m], Point3{});
    if (eq.half_space) {
      // The image has the strength times the plane coefficient and the position mirrored in the
      // plane; a monopole has no axis.
      visit(eq.plane.coefficient * s.monopole_strength[m], mirrored(s.monopole_position[m], eq.plane.axis), Point3{});
    }
  }
}

template <typename Visit>
void for_each_dipole(const IncidentSources& s, const BurtonMillerEquation& eq, Visit&& visit) {
  for (std::int64_t m = 0; m < s.ndipole; ++m) {
    visit(s.dipole_strength[m], s.dipole_position[m], s.dipole_direction[m]);
    if (eq.half_space) {
      // For a dipole, the axis is mirrored as well as the position.
      visit(eq.plane.coefficient * s.dipole_strength[m], mirrored(s.dipole_position[m], eq.plane.axis),
            mirrored(s.dipole_direction[m], eq.plane.axis));
    }
  }
}

template <typename Visit>
void for_each_plane_wave(const IncidentSources& s, const BurtonMillerEquation& eq, Visit&& visit) {
  for (std::int64_t w = 0; w < s.nplane; ++w) {
    visit(s.plane_amplitude[w], s.plane_direction[w]);
    // A plane wave has no position, so only its direction is mirrored.
    if (eq.half_space)
      visit(eq.plane.coefficient * s.plane_amplitude[w], mirrored(s.plane_direction[w], eq.plane.axis));
  }
}

// The monopoles (visited with a zero axis) or the dipoles, as `kind` says.
template <typename Visit>
void for_each_point_source(const IncidentSources& s, const BurtonMillerEquation& eq, SourceAtPoint kind,
                           Visit&& visit) {
  if (kind == SourceAtPoint::monopole) {
    for_each_monopole(s, eq, visit);
  } else {
    for_each_dipole(s, eq, visit);
  }
}

IncidentValue point_source_field(SourceAtPoint kind, Complex strength, const Point3& position, const Point3& axis,
                                 Complex k, const Point3& x, const Point3& n) {
  return kind == SourceAtPoint::monopole ? monopole_field(strength, position, k, x, n)
                                         : dipole_field(strength, position, axis, k, x, n);
}

// Adds the weighted field of every source of `kind` to b at each collocation point. A
// source at zero distance from a point adds nothing there; returns whether there was one.
bool add_point_sources_to_rhs(const BoundaryModel& model, const IncidentSources& sources,
                              const BurtonMillerEquation& eq, SourceAtPoint kind, std::span<Complex> b) {
  const std::int64_t n = model.nelem;
  // The flag is atomic because many threads may set it. Relaxed order is enough, since it is read
  // only after the loop's implicit barrier.
  std::atomic<bool> at_zero_distance{false};
#pragma omp parallel for schedule(static)
  for (std::int64_t i = 0; i < n; ++i) {
    // Collocation point i is the centroid of element i, taken with that element's normal.
    const Point3& x = model.centroid[i];
    const Point3& normal = model.normal[i];
    for_each_point_source(sources, eq, kind, [&](Complex strength, const Point3& s, const Point3& axis) {
      // Only an exact zero distance is skipped; a source very close to the point still adds its
      // large field.
      if (distance(s, x) == 0.0) {
        at_zero_distance.store(true, std::memory_order_relaxed);
        return;
      }
      b[i] += weighted(point_source_field(kind, strength, s, axis, eq.k, x, normal), eq);
    });
  }
  return at_zero_distance.load();
}

}  // namespace

bool has_incident_field(const IncidentSources& sources, bool user_incident) {
  return sources.nplane + sources.nsource + sources.ndipole > 0 || user_incident;
}

IncidentValue plane_wave_field(Complex amplitude, const Point3& direction, Complex k, const Point3& x,
                               const Point3& n) {
  // The direction is normalised, so its length does not scale the phase. A zero direction gives
  // phase 0: a constant field equal to the amplitude, with zero derivative.
  const double length = std::sqrt(dot(direction, direction));
  double along_x = 0.0;
  double along_n = 0.0;
  if (length != 0.0) {
    along_x = dot(direction, x) / length;
    along_n = dot(direction, n) / length;
  }
  // For complex k = kr + i ki, i*k is (-ki, kr).
  const Complex ik(-k.imag(), k.real());
  // Example: direction (0,0,2), x = (0,0,1) and real k = 1 give along_x = 1 and value = amplitude
  // times e^i.
  const Complex value = amplitude * std::exp(ik * along_x);
  return {value, ik * along_n * value};
}

IncidentValue monopole_field(Complex strength, const Point3& position, Complex k, const Point3& x, const Point3& n) {
  // The vector runs from x to the source, so the derivative carries (s - x)·n/r with the factor (1
  // - ikr). r must be nonzero, which callers ensure by skipping zero distance first.
  const Point3 to_source = difference(position, x);
  const double r = std::sqrt(dot(to_source, to_source));
  const Complex e = exp_ikr(k, r);
  // 1 - ikr with k = kr + i ki expands to (1 + ki r) - i kr r.
  const Complex one_minus_ikr(1.0 + k.imag() * r, -k.real() * r);
  return {strength * e / (four_pi * r), strength * e * one_minus_ikr / (four_pi * r * r) * (dot(to_source, n) / r)};
}

IncidentValue dipole_field(Complex strength, const Point3& position, const Point3& axis, Complex k, const Point3& x,
                           const Point3& n) {
  // Unlike in the monopole, this vector runs from the source to x, and r_hat is its unit vector.
  const Point3 from_source = difference(x, position);
  const double r = std::sqrt(dot(from_source, from_source));
  const Point3 r_hat = {from_source[0] / r, from_source[1] / r, from_source[2] / r};
  const double c_e = dot(r_hat, axis);
  const double c_n = dot(r_hat, n);
  const double c_ne = dot(n, axis);
  const Complex e = exp_ikr(k, r);
  const Complex ikr(-k.imag() * r, k.real() * r);
  // The pressure is the Green's function's radial derivative, e^{ikr}(ikr - 1)/(4 pi r^2), times
  // the cosine between r_hat and the axis.
  const Complex value = strength * e * (ikr - 1.0) / (four_pi * r * r) * c_e;
  // The normal derivative combines the term (3 - 3ikr - k^2 r^2) c_n c_e with the term (ikr -
  // 1)(n·axis), over 4 pi r^3.
  const Complex derivative = strength * e / (four_pi * std::pow(r, 3)) *
                             ((3.0 - 3.0 * ikr - k * k * (r * r)) * c_n * c_e + (ikr - 1.0) * c_ne);
  return {value, derivative};
}

IncidentValue incident_field_at(const IncidentSources& sources, const BurtonMillerEquation& eq, const Point3& x,
                                const Point3& n, bool with_derivative, SourceAtPoint& hit) {
  IncidentValue total;
  auto add = [&](const IncidentValue& v) {
    total.p += v.p;
    // Without with_derivative, dpdn is not accumulated.
    if (with_derivative) total.dpdn += v.dpdn;
  };
  // Plane waves cannot coincide with x, so they never set hit.
  for_each_plane_wave(sources, eq, [&](Complex a, const Point3& d) { add(plane_wave_field(a, d, eq.k, x, n)); });
  // Monopoles come first, so at a point holding both kinds, hit reports the monopole. hit is kept
  // once set, so the caller must start it at none.
  for (const SourceAtPoint kind : {SourceAtPoint::monopole, SourceAtPoint::dipole}) {
    for_each_point_source(sources, eq, kind, [&](Complex strength, const Point3& s, const Point3& axis) {
      if (distance(s, x) == 0.0) {
        if (hit == SourceAtPoint::none) hit = kind;
        return;
      }
      add(point_source_field(kind, strength, s, axis, eq.k, x, n));
    });
  }
  return total;
}

void add_plane_waves_to_rhs(const BoundaryModel& model, const IncidentSources& sources, const BurtonMillerEquation& eq,
                            std::span<Complex> b) {
  if (sources.nplane <= 0) return;
  const std::int64_t n = model.nelem;
#pragma omp parallel for schedule(static)
  for (std::int64_t i = 0; i < n; ++i) {
    const Point3& x = model.centroid[i];
    const Point3& normal = model.normal[i];
    for_each_plane_wave(sources, eq, [&](Complex a, const Point3& d) {
      b[i] += weighted(plane_wave_field(a, d, eq.k, x, normal), eq);
    });
  }
}

void add_monopoles_to_rhs(const BoundaryModel& model, const IncidentSources& sources, const BurtonMillerEquation& eq,
                          std::span<Complex> b, MonopoleStopWording wording) {
  // The stop comes after every element has been processed, since add_point_sources_to_rhs only
  // returns the flag.
  if (sources.nsource > 0 && add_point_sources_to_rhs(model, sources, eq, SourceAtPoint::monopole, b)) {
    // In a half space, the source wording is always used.
    const bool as_source = eq.half_space || wording == MonopoleStopWording::source;
    textio::stop_run(as_source ? source_message : monopole_message);
  }
}

void add_dipoles_to_rhs(const BoundaryModel& model, const IncidentSources& sources, const BurtonMillerEquation& eq,
                        std::span<Complex> b) {
  if (sources.ndipole > 0 && add_point_sources_to_rhs(model, sources, eq, SourceAtPoint::dipole, b)) {
    textio::stop_run(dipole_message);
  }
}

void add_incident_terms_to_rhs(const BoundaryModel& model, const IncidentSources& sources,
                               const BurtonMillerEquation& eq, std::span<Complex> b, MonopoleStopWording wording) {
  // This order makes a monopole at a collocation point stop the run before any dipole check.
  add_plane_waves_to_rhs(model, sources, eq, b);
  add_monopoles_to_rhs(model, sources, eq, b, wording);
  add_dipoles_to_rhs(model, sources, eq, b);
}

void add_user_incident_to_rhs(const IncidentSources& sources, const BurtonMillerEquation& eq, std::span<Complex> b) {
  // The user boundary values must match the system size, one per element, or the group was not
  // read for this frequency.
  if (sources.user_boundary_p.size() != b.size() || sources.user_boundary_dpdn.size() != b.size()) {
    throw std::logic_error("the boundary group of input.inc has not been read for this frequency");
  }
  // Each entry adds the user pressure as given, plus hbie_coupling times the user derivative.
  for (std::size_t j = 0; j < b.size(); ++j)
    b[j] += sources.user_boundary_p[j] + eq.hbie_coupling * sources.user_boundary_dpdn[j];
}

}  // namespace orvanta
