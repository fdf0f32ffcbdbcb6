#pragma once
// Sound pressure level, intensity and intensity level of one pressure-velocity pair.
#include <array>
#include <cmath>
#include <complex>
#include <string_view>
#include <utility>

namespace orvanta {

// The levels below keep a NaN quantity NaN: its level is never shown as 0 dB, which is
// the level of a zero quantity.

// 20 log10(|p| / phi_ref) for |p| > 0, else 0 (negative below phi_ref).
inline double sound_pressure_level(double p_abs, double phi_ref) {
  if (std::isnan(p_abs)) return p_abs;
  return p_abs > 0.0 ? 20.0 * std::log10(p_abs / phi_ref) : 0.0;
}

// The active intensity 1/2 |Re(p conj(v))|.
inline double active_intensity(std::complex<double> p, std::complex<double> v) {
  return 0.5 * std::abs((p * std::conj(v)).real());
}

// 10 log10(I / I_ref) for I >= I_ref, else 0 (never negative).
inline double sound_intensity_level(double intensity, double I_ref) {
  if (std::isnan(intensity)) return intensity;
  return intensity >= I_ref ? 10.0 * std::log10(intensity / I_ref) : 0.0;
}

// What a row of the result tables and a record of the Tecplot file show of a pressure p and
// a velocity v besides the two complex values, with the amplitudes that stand for those and
// the intensity that SIL is taken from.
struct RowQuantities {
  double p_abs = 0.0;
  double SPL = 0.0;
  double v_abs = 0.0;
  double intensity = 0.0;
  double SIL = 0.0;
};

inline RowQuantities row_quantities(std::complex<double> p, std::complex<double> v, double phi_ref, double I_ref) {
  RowQuantities q;
  q.p_abs = std::abs(p);
  q.SPL = sound_pressure_level(q.p_abs, phi_ref);
  q.v_abs = std::abs(v);
  q.intensity = active_intensity(p, v);
  q.SIL = sound_intensity_level(q.intensity, I_ref);
  return q;
}

// Every quantity above, in the order it is derived, named as the overflow check names it.
inline std::array<std::pair<std::string_view, double>, 5> named_quantities(const RowQuantities& q) {
  return {{{"pressure amplitude", q.p_abs},
           {"sound pressure level", q.SPL},
           {"velocity amplitude", q.v_abs},
           {"sound intensity", q.intensity},
           {"sound intensity level", q.SIL}}};
}

}  // namespace orvanta
