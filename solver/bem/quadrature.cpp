/*
 * Fills TriangleRule tables by id and keeps one table as the module-wide rule that
 * set_triangle_rule overwrites and current_triangle_rule hands out by reference. fill_rule maps an
 * id to one of six fill functions. Each of them sets npoints and writes points 0 to npoints - 1
 * through set_point, leaving later slots as an earlier rule left them. make_triangle_rule runs the
 * same fill on a fresh table without touching the shared one.
 */
#include "solver/bem/quadrature.h"

#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// Shared state: the integration loops read it by reference concurrently, so it may only be
// rewritten between parallel regions.
TriangleRule rule_in_force;

void set_point(TriangleRule& rule, int i, double xi, double eta, double weight) {
  rule.xi[i] = xi;
  rule.eta[i] = eta;
  rule.weight[i] = weight;
}

void fill_centroid_rule(TriangleRule& rule) {
  rule.npoints = 1;
  // A single point at the centroid carries the whole weight.
  set_point(rule, 0, 1.0 / 3.0, 1.0 / 3.0, 1.0);
}

void fill_three_point_rule(TriangleRule& rule) {
  rule.npoints = 3;
  const double third = 1.0 / 3.0;
  // Each point has one barycentric coordinate 2/3 and the other two 1/6 (the third coordinate is 1
  // - xi - eta), each with weight 1/3.
  set_point(rule, 0, 0.6666666666666666, 0.16666666666666666, third);
  set_point(rule, 1, 0.16666666666666666, 0.6666666666666666, third);
  set_point(rule, 2, 0.16666666666666666, 0.16666666666666666, third);
}

// The symmetric six-point rule of degree 4.
void fill_six_point_rule(TriangleRule& rule) {
  rule.npoints = 6;
  set_point(rule, 0, 0.816847572980459, 0.091576213509771, 0.109951743655322);
  set_point(rule, 1, 0.091576213509771, 0.816847572980459, 0.109951743655322);
  set_point(rule, 2, 0.091576213509771, 0.091576213509771, 0.109951743655322);
  set_point(rule, 3, 0.10810301816807, 0.445948490915965, 0.223381589678011);
  set_point(rule, 4, 0.445948490915965, 0.10810301816807, 0.223381589678011);
  set_point(rule, 5, 0.445948490915965, 0.445948490915965, 0.223381589678011);
}

void fill_nine_point_rule(TriangleRule& rule) {
  rule.npoints = 9;
  // Points 0 to 2 share one weight and permute one coordinate triple; points 3 to 8 share another
  // weight and run through all six orderings of a second triple.
  set_point(rule, 0, 0.124949503233232, 0.437525248383384, 0.205950504760887);
  set_point(rule, 1, 0.437525248383384, 0.124949503233232, 0.205950504760887);
  set_point(rule, 2, 0.437525248383384, 0.437525248383384, 0.205950504760887);
  set_point(rule, 3, 0.797112651860071, 0.165409927389841, 0.063691414286223);
  set_point(rule, 4, 0.797112651860071, 0.037477420750088, 0.063691414286223);
  set_point(rule, 5, 0.165409927389841, 0.797112651860071, 0.063691414286223);
  set_point(rule, 6, 0.165409927389841, 0.037477420750088, 0.063691414286223);
  set_point(rule, 7, 0.037477420750088, 0.797112651860071, 0.063691414286223);
  set_point(rule, 8, 0.037477420750088, 0.165409927389841, 0.063691414286223);
}

// 4 x 4 collapsed product rule. The one-dimensional constants are the stored ones, not
// recomputed to full precision; the weights are kept as they come (sum 0.9999999998).
void fill_sixteen_point_rule(TriangleRule& rule) {
  constexpr std::array<double, 4> a = {0.0571041961, 0.2768430136, 0.5835904324, 0.8602401357};
  constexpr std::array<double, 4> c = {0.1355069134, 0.203464568, 0.1298475476, 0.0311809709};
  constexpr std::array<double, 4> b = {0.06943184420297371, 0.33000947820757187, 0.6699905217924281,
                                       0.9305681557970262};
  constexpr std::array<double, 4> w = {0.34785484513745385, 0.6521451548625461, 0.6521451548625461,
                                       0.34785484513745385};
  rule.npoints = 16;
  for (int i = 0; i < 4; ++i) {
    // Point 4*i + j takes xi = a[j] and eta = b[i]*(1 - a[j]), so eta stays between 0 and 1 - xi.
    // For example, i = 1 and j = 2 give point 6 with xi = 0.5835904324 and eta =
    // 0.33000947820757187 * 0.4164095676, about 0.1374, and weight w[1]*c[2].
    for (int j = 0; j < 4; ++j) set_point(rule, 4 * i + j, a[j], b[i] * (1.0 - a[j]), w[i] * c[j]);
  }
}

// 8 x 8 collapsed product rule: Gauss-Jacobi in the radial direction, Gauss-Legendre across.
void fill_sixty_four_point_rule(TriangleRule& rule) {
  constexpr std::array<double, 8> a = {0.04463395529, 0.14436625704, 0.28682475714, 0.4548133152,
                                       0.62806783542, 0.7856915206,  0.9086763921,  0.98222008485};
  constexpr std::array<double, 8> c = {0.00329519144, 0.01784290266, 0.0454393195,  0.07919959949,
                                       0.10604735944, 0.11250579947, 0.09111902364, 0.04455080436};
  constexpr std::array<double, 8> b = {-0.9602898564975363, -0.7966664774136267, -0.525532409916329,
                                       -0.1834346424956498, 0.1834346424956498,  0.525532409916329,
                                       0.7966664774136267,  0.9602898564975363};
  constexpr std::array<double, 8> w = {0.10122853629037626, 0.22238103445337448, 0.31370664587788727,
                                       0.362683783378362,   0.362683783378362,   0.31370664587788727,
                                       0.22238103445337448, 0.10122853629037626};
  rule.npoints = 64;
  for (int i = 0; i < 8; ++i) {
    // Here a follows the outer index: point 8*i + j has xi = 1 - a[i] and eta = a[i] times b[j]
    // mapped from [-1, 1] to [0, 1], so xi + eta <= 1. For j = 0 the factor is 0.5*(-0.96029) +
    // 0.5, about 0.0199. The w sum to 2 and the c to about 0.5, so the weights total about 1.
    for (int j = 0; j < 8; ++j) set_point(rule, 8 * i + j, 1.0 - a[i], (0.5 * b[j] + 0.5) * a[i], c[i] * w[j]);
  }
}

void fill_rule(TriangleRule& rule, std::int64_t rule_id) {
  // Ids are not point counts: 8 gives six points, 11 nine, 15 sixteen and 16 sixty-four. An
  // unknown id writes nothing into the table before the error line and the stop.
  switch (rule_id) {
    case 1:
      fill_centroid_rule(rule);
      return;
    case 3:
      fill_three_point_rule(rule);
      return;
    case 8:
      fill_six_point_rule(rule);
      return;
    case 11:
      fill_nine_point_rule(rule);
      return;
    case 15:
      fill_sixteen_point_rule(rule);
      return;
    case 16:
      fill_sixty_four_point_rule(rule);
      return;
    default:
      textio::write_console(
          textio::free_form_line({" Error in nrule value: nrule =", rule_id, "    Check input.dat file!"}));
      textio::stop_run();
  }
}

}  // namespace

// Fills the shared table in place, so a stop on a bad id leaves the previous rule untouched.
void set_triangle_rule(std::int64_t rule_id) { fill_rule(rule_in_force, rule_id); }

// The reference always names the same table, so whoever holds it sees the contents set by any
// later set_triangle_rule.
const TriangleRule& current_triangle_rule() { return rule_in_force; }

TriangleRule make_triangle_rule(std::int64_t rule_id) {
  // A value-initialised table, so slots past npoints hold zeros rather than values left by an
  // earlier rule.
  TriangleRule rule;
  fill_rule(rule, rule_id);
  return rule;
}

}  // namespace orvanta
