#pragma once
// Sound pressure level, intensity and intensity level of one pressure-velocity pair.
#include <cmath>
#include <complex>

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

}  // namespace orvanta
