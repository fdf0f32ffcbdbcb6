// The GMRES driver against dense systems: every request is served here by plain loops,
// so the driver's answers can be compared with a direct LU solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "solver/common/lapack.h"
#include "solver/gmres/gmres.h"
#include "solver/gmres/gmres_workspace.h"
#include "support/relative_difference.h"
#include "textio/messages.h"

namespace orvanta {
namespace {

using Vector = std::vector<Complex>;
using test::relative_difference;

// A dense system with optional diagonal preconditioners (empty: not offered).
struct DenseSystem {
  // Order of the system, used both as the number of rows and as the leading dimension of a, so
  // entry (i, j) sits at a[i + j * n].
  std::int64_t n = 0;
  Vector a;  // column-major
  Vector b;
  // Server indexes these diagonals by row whenever a preconditioner request arrives, so an offered
  // side holds n entries; the convergence test checks that no request comes for a side left empty.
  Vector left_diagonal = {};
  Vector right_diagonal = {};
};

// Rows scaled over two decades around a diagonally dominant core: well conditioned, and
// a Jacobi preconditioner visibly helps.
DenseSystem random_system(std::int64_t n, unsigned seed) {
  // Seeded generator, so each (n, seed) pair gives the same system each time it is built, and
  // tests that call this again get the same matrix.
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  DenseSystem s;
  s.n = n;
  s.a.resize(n * n);
  s.b.resize(n);
  for (std::int64_t i = 0; i < n; ++i) {
    // Row i is scaled by 10^(2i / (n - 1)): for n = 40, row 0 keeps scale 1 and row 39 gets 100.
    // The max with 1 keeps n = 1 from dividing by zero.
    const double row_scale = std::pow(10.0, 2.0 * i / std::max<std::int64_t>(n - 1, 1));
    for (std::int64_t j = 0; j < n; ++j) {
      Complex entry(u(random), u(random));
      // Off-diagonal entries are shrunk by 0.8 / sqrt(n) so their row sums stay modest as n grows.
      entry *= 0.8 / std::sqrt(static_cast<double>(n));
      // The diagonal gains 3 + u in its real part, so that part stays at least 2 - 0.8 / sqrt(n)
      // and never vanishes, which lets jacobi() invert it.
      if (i == j) entry += Complex(3.0 + u(random), u(random));
      s.a[i + j * n] = row_scale * entry;
    }
    s.b[i] = Complex(u(random), u(random));
  }
  return s;
}

Vector direct_solution(const DenseSystem& s) {
  // Copies, because zgesv overwrites its matrix with the LU factors and its right-hand side with
  // the solution; the caller's system stays untouched.
  Vector a = s.a, x = s.b;
  std::vector<std::int64_t> pivots(s.n);
  // LAPACK's Fortran interface takes every scalar by address, hence the named locals for the
  // column count and the status.
  const std::int64_t one = 1;
  std::int64_t status = 0;
  zgesv_(&s.n, &one, a.data(), &s.n, pivots.data(), x.data(), &s.n, &status);
  // A nonzero status means an illegal argument (negative) or an exactly singular factor
  // (positive); x is still returned, but the failure is recorded.
  EXPECT_EQ(status, 0);
  return x;
}

// Serves requests on the workspace and records them.
struct Server {
  // Held by reference: a Server must not outlive the system it serves from.
  const DenseSystem& system;
  // Every request in arrival order, including any that fail the block check, so tests can compare
  // whole sequences.
  std::vector<GmresRequest> trace;
  bool blocks_ok = true;  // every block inside the workspace, the result apart from the operands

  // True when the half-open ranges [a, a + a_length) and [b, b + b_length) share no element;
  // touching ranges count as separate, e.g. a = 4, length 1 against b = 6, length 2 gives 5 <= 6.
  bool separate(std::int64_t a, std::int64_t a_length, std::int64_t b, std::int64_t b_length) const {
    return a + a_length <= b || b + b_length <= a;
  }

  // A dot-product request reads count contiguous columns of n values at operand plus one vector of
  // n at second_operand, and writes count scalars; every other request reads n and writes n. The
  // operands may overlap each other, as in <w, w>; only the result must stay apart from both.
  void check_blocks(const GmresRequest& r, std::int64_t length) {
    const std::int64_t n = system.n;
    // Example from the tiny trace: n = 2, request (4, operand 6, second 6, result 4, count 1)
    // reads [6, 8) twice and writes [4, 5), which passes.
    const std::int64_t operand_length = r.code == gmres_dot_products ? n * r.count : n;
    const std::int64_t result_length = r.code == gmres_dot_products ? r.count : n;
    bool ok = r.operand >= 0 && r.operand + operand_length <= length && r.result >= 0 &&
              r.result + result_length <= length && separate(r.operand, operand_length, r.result, result_length);
    if (r.code == gmres_dot_products)
      ok = ok && r.second_operand >= 0 && r.second_operand + n <= length &&
           separate(r.second_operand, n, r.result, result_length);
    // Sticky: one bad request leaves blocks_ok false for the rest of the solve.
    blocks_ok = blocks_ok && ok;
  }

  // The request is recorded and checked before it is served, and is served even when a block fails
  // the check. x and z point into work, so work must not be resized while serving.
  void serve(Vector& work, const GmresRequest& r) {
    trace.push_back(r);
    check_blocks(r, static_cast<std::int64_t>(work.size()));
    const std::int64_t n = system.n;
    const Complex* x = work.data() + r.operand;
    Complex* z = work.data() + r.result;
    switch (r.code) {
      case gmres_product:
        for (std::int64_t i = 0; i < n; ++i) {
          Complex sum = 0.0;
          for (std::int64_t j = 0; j < n; ++j) sum += system.a[i + j * n] * x[j];
          z[i] = sum;
        }
        break;
      case gmres_left_preconditioner:
        // Diagonal preconditioners are elementwise products, so the server never has to solve
        // anything.
        for (std::int64_t i = 0; i < n; ++i) z[i] = system.left_diagonal[i] * x[i];
        break;
      case gmres_right_preconditioner:
        for (std::int64_t i = 0; i < n; ++i) z[i] = system.right_diagonal[i] * x[i];
        break;
      case gmres_dot_products: {
        const Complex* y = work.data() + r.second_operand;
        for (std::int64_t k = 0; k < r.count; ++k) {
          Complex sum = 0.0;
          // The first argument is conjugated: z[k] = x_k^H y, where x_k is the k-th column of n
          // values starting at operand.
          for (std::int64_t l = 0; l < n; ++l) sum += std::conj(x[k * n + l]) * y[l];
          z[k] = sum;
        }
        break;
      }
      default:
        // The failure is recorded, but serve returns normally and the driver is called again with
        // the result block left as it was.
        ADD_FAILURE() << "unexpected request " << r.code;
    }
  }
};

// What one driven solve leaves behind: the first n entries of work, the served requests, the block
// check and the captured standard output.
struct SolveResult {
  Vector x;
  std::vector<GmresRequest> trace;
  bool blocks_ok = true;
  std::string console;
};

// Drives one solve to code 0; the caller lays b (and the initial guess) into work.
SolveResult drive(const DenseSystem& system, std::int64_t& restart, Vector& work, GmresControl& control,
                  GmresState& state) {
  // A new server per solve, so the trace and the block flag cover this solve only.
  Server server{system, {}};
  testing::internal::CaptureStdout();
  // The cap keeps a driver that never reports done from hanging the test; if it is reached, the
  // loop simply ends and the partial result is returned.
  for (int calls = 0; calls < 100000; ++calls) {
    // restart is passed by reference because the driver may lower it; callers read the value it
    // settled on.
    gmres_solve_revcom(system.n, system.n, restart, work, control, state);
    // Done is checked before serving, so the final request is never passed to the server.
    if (control.gmres_request.code == gmres_done) break;
    server.serve(work, control.gmres_request);
  }
  SolveResult result;
  result.console = testing::internal::GetCapturedStdout();
  // The solution is read from offset 0, where the start value was laid in.
  result.x.assign(work.begin(), work.begin() + system.n);
  result.trace = std::move(server.trace);
  result.blocks_ok = server.blocks_ok;
  return result;
}

Vector workspace_for(const DenseSystem& system, std::int64_t restart) {
  // value() throws if the length does not fit in 64 bits. Example: n = 2, restart 2 gives 2 (2 + 2
  // + 5) + 6 * 2 + 1 = 31.
  Vector work(gmres_workspace_length(system.n, restart).value());
  // b goes into the second block of n values; the first block, x, stays zero, which is the start
  // value when no guess is supplied.
  std::copy(system.b.begin(), system.b.end(), work.begin() + system.n);
  return work;
}

int count_iteration_lines(const std::string& text) {
  int count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("   Iteration", 0) == 0) ++count;
  return count;
}

Vector jacobi(const DenseSystem& s) {
  Vector d(s.n);
  // Inverse diagonal. Each row of random_system carries one scale, so applying this on the left
  // divides every row by its own scaled diagonal and cancels the row scale.
  for (std::int64_t i = 0; i < s.n; ++i) d[i] = 1.0 / s.a[i + i * s.n];
  return d;
}

Vector square_root_jacobi(const DenseSystem& s) {
  Vector d(s.n);
  // Principal complex square root; applied on both sides it gives (D^-1/2 A D^-1/2)_ii = a_ii /
  // (sqrt(a_ii) sqrt(a_ii)) = 1.
  for (std::int64_t i = 0; i < s.n; ++i) d[i] = 1.0 / std::sqrt(s.a[i + i * s.n]);
  return d;
}

// One solver setting. Its integer fields go straight into the options and are compared with the
// gmres_* constants in the test body.
struct ConvergenceCase {
  const char* name;
  std::int64_t preconditioning;
  std::int64_t orthogonalisation;
  std::int64_t restart;
  std::int64_t residual_at_restart;
  std::int64_t initial_guess;
  bool weighted;  // nonzero normalisation weights on ||x||
};

class GmresConvergence : public testing::TestWithParam<ConvergenceCase> {};

TEST_P(GmresConvergence, ReachesTheDirectSolution) {
  const ConvergenceCase& c = GetParam();
  // n = 40 and a fixed seed: every case solves the same matrix, and only the settings differ.
  DenseSystem system = random_system(40, 1234);
  if (c.preconditioning == gmres_left_preconditioning) system.left_diagonal = jacobi(system);
  if (c.preconditioning == gmres_right_preconditioning) system.right_diagonal = jacobi(system);
  if (c.preconditioning == gmres_two_sided_preconditioning) {
    system.left_diagonal = square_root_jacobi(system);
    system.right_diagonal = square_root_jacobi(system);
  }
  // The reference solves A x = b without preconditioning; diagonal preconditioning changes the
  // iteration but not the solution.
  const Vector reference = direct_solution(system);

  std::int64_t restart = c.restart;
  Vector work = workspace_for(system, restart);
  if (c.initial_guess == 1)
    for (std::int64_t i = 0; i < system.n; ++i) work[i] = 0.5 * reference[i] + Complex(0.1, -0.2);
  // Tolerance 1e-11 and at most 2000 iterations; the assignments below overwrite the fast-solver
  // defaults field by field.
  GmresControl control = gmres_fast_solver_control(1e-11, 2000);
  control.gmres_options.preconditioning = c.preconditioning;
  control.gmres_options.orthogonalisation = c.orthogonalisation;
  control.gmres_options.residual_at_restart = c.residual_at_restart;
  control.gmres_options.initial_guess = c.initial_guess;
  // The first entry keeps 1e-11 as the tolerance; the other four are the weights.
  if (c.weighted) control.gmres_tolerances = {1e-11, 0.5, 1.0, 0.5, 1.0};
  GmresState state;

  const SolveResult result = drive(system, restart, work, control, state);

  EXPECT_EQ(control.info.status, gmres_converged);
  EXPECT_FALSE(state.active);
  EXPECT_TRUE(result.blocks_ok);
  // Looser than the tolerance, because a backward error of 1e-11 can grow by the condition of the
  // matrix.
  EXPECT_LT(relative_difference(result.x, reference), 1e-8);
  EXPECT_LE(control.backward_errors.preconditioned, 1e-11);
  EXPECT_GT(control.info.iterations, 0);
  // Each iteration prints one line, so the line count must equal the reported count.
  EXPECT_EQ(count_iteration_lines(result.console), control.info.iterations);
  EXPECT_NE(result.console.find("\n  Solution converged!\n"), std::string::npos);
  // Requests of a side that is not in use never come.
  for (const GmresRequest& r : result.trace) {
    if (system.left_diagonal.empty()) {
      EXPECT_NE(r.code, gmres_left_preconditioner);
    }
    if (system.right_diagonal.empty()) {
      EXPECT_NE(r.code, gmres_right_preconditioner);
    }
  }
  // The iterated variants repeat sweeps only on demand, the classical ones ask for all
  // coefficients of a sweep at once.
  const bool classical = c.orthogonalisation >= gmres_classical_gram_schmidt;
  const bool has_block_request = std::any_of(result.trace.begin(), result.trace.end(), [](const GmresRequest& r) {
    // A classical sweep asks for all <v_i, w> of a step in one request, so from the second step on
    // its count exceeds 1; the modified variants ask for one coefficient at a time.
    return r.code == gmres_dot_products && r.count > 1;
  });
  EXPECT_EQ(has_block_request, classical);
  // Sweeps per step: the norm <w, w> closes every sweep; a product opens every step.
  const GmresLayout at = gmres_layout(system.n, restart, control.gmres_options.residual_at_restart == 1);
  int sweeps = 0, most_sweeps = 0;
  for (const GmresRequest& r : result.trace) {
    if (r.code == gmres_product) sweeps = 0;
    // A sweep ends with <w, w> written to r0, e.g. (4, 6, 6, 4, 1) in the tiny trace. Norms of
    // recomputed residuals match the same pattern, but each comes alone after its product, so it
    // cannot raise the maximum above one.
    if (r.code == gmres_dot_products && r.operand == at.w && r.second_operand == at.w && r.result == at.r0)
      most_sweeps = std::max(most_sweeps, ++sweeps);
  }
  const bool iterated = c.orthogonalisation == gmres_iterated_modified_gram_schmidt ||
                        c.orthogonalisation == gmres_iterated_classical_gram_schmidt;
  if (iterated) {
    // An iterated variant must repeat its sweep on some step, and no step may take more than three
    // sweeps.
    EXPECT_GE(most_sweeps, 2);
    EXPECT_LE(most_sweeps, 3);
  } else {
    EXPECT_EQ(most_sweeps, 1);
  }
}

// Fields in order: preconditioning, orthogonalisation, restart, residual at restart, initial
// guess, weighted; the name becomes the test name suffix. Restart 60 above n = 40 is the case that
// must be lowered, and restart 1 gives the shortest cycle.
INSTANTIATE_TEST_SUITE_P(
    Settings, GmresConvergence,
    testing::Values(ConvergenceCase{"fast_solver_settings", 2, 0, 10, 1, 0, false},
                    ConvergenceCase{"no_preconditioning", 0, 0, 10, 1, 0, false},
                    ConvergenceCase{"left", 1, 0, 10, 1, 0, false},
                    ConvergenceCase{"two_sided", 3, 0, 10, 1, 0, false},
                    ConvergenceCase{"iterated_modified", 2, 1, 10, 1, 0, false},
                    ConvergenceCase{"classical", 1, 2, 10, 1, 0, false},
                    ConvergenceCase{"iterated_classical", 3, 3, 10, 1, 0, false},
                    ConvergenceCase{"recurrence_residual", 2, 0, 7, 0, 0, false},
                    ConvergenceCase{"recurrence_left_classical", 1, 2, 7, 0, 0, false},
                    ConvergenceCase{"restart_every_step", 2, 0, 1, 1, 0, false},
                    ConvergenceCase{"user_guess", 0, 1, 6, 1, 1, false},
                    ConvergenceCase{"weighted_norms_left", 1, 0, 8, 1, 0, true},
                    ConvergenceCase{"weighted_norms_right", 2, 3, 8, 0, 1, true},
                    ConvergenceCase{"restart_above_order", 2, 0, 60, 1, 0, false}),
    [](const testing::TestParamInfo<ConvergenceCase>& info) { return std::string(info.param.name); });

TEST(GmresDriver, RequestTraceOfATinySystem) {
  // N = 2, M = 2: two Arnoldi steps span the space, so the estimate of the second step
  // meets the tolerance and the recomputed residual confirms it.
  DenseSystem system{2, {Complex(2, 1), Complex(0.5, 0), Complex(-1, 0.25), Complex(3, -1)}, {1.0, Complex(0, 1)}};
  system.right_diagonal = {0.5, 0.25};
  std::int64_t restart = 2;
  Vector work = workspace_for(system, restart);
  ASSERT_EQ(work.size(), 31u);  // M (N + M + 5) + 6 N + 1
  GmresControl control = gmres_fast_solver_control(1e-10, 0);
  GmresState state;
  const SolveResult result = drive(system, restart, work, control, state);

  // 0-based offsets: x 0, b 2, r0 4, w 6, V 8 (second column 10), x_current 23.
  struct Expected {
    // Codes are raw numbers, as the list labels them: 4 a dot-product block, 3 the right
    // preconditioner and 1 the product. second_operand and count are compared for dot products
    // only.
    std::int64_t code, operand, second_operand, result, count;
  };
  const std::vector<Expected> expected = {
      {4, 2, 2, 4, 1},                                     // <b, b>
      {4, 6, 6, 4, 1},                                     // <r0, r0> of the initial residual (in w)
      {3, 8, 6, 6, 1},                                     // P2 v1
      {1, 6, 6, 4, 1},                                     // A P2 v1
      {4, 8, 6, 4, 1},   {4, 6, 6, 4, 1},                  // <v1, w>, <w, w>
      {3, 10, 6, 6, 1},  {1, 6, 6, 4, 1},                  // P2 v2, A P2 v2
      {4, 8, 6, 4, 1},   {4, 10, 6, 4, 1}, {4, 6, 6, 4, 1},  // <v1, w>, <v2, w>, <w, w>
      {3, 23, 6, 4, 1},                                    // P2 V y of the candidate
      {1, 4, 6, 6, 1},                                     // A x_current
      {4, 6, 6, 4, 1},   {4, 4, 4, 6, 1},                  // ||b - A x||, ||P1 (b - A x)||
  };
  // The exact count fixes the number of requests, so an extra sweep or a missing residual check
  // fails here first.
  ASSERT_EQ(result.trace.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("request " + std::to_string(i + 1));
    const GmresRequest& r = result.trace[i];
    EXPECT_EQ(r.code, expected[i].code);
    EXPECT_EQ(r.operand, expected[i].operand);
    EXPECT_EQ(r.result, expected[i].result);
    if (r.code == gmres_dot_products) {
      EXPECT_EQ(r.second_operand, expected[i].second_operand);
      EXPECT_EQ(r.count, expected[i].count);
    }
  }
  EXPECT_EQ(control.info.status, gmres_converged);
  EXPECT_EQ(control.info.iterations, 2);
  EXPECT_EQ(control.gmres_options.max_iterations, 2);  // 0 became N
  // Two steps span the whole space of order 2, so the result agrees with the LU solution to near
  // rounding.
  EXPECT_LT(relative_difference(result.x, direct_solution(system)), 1e-12);
}

// Output of the checks goes to standard error with the fast solvers' channel 0.
struct ArgumentCase {
  const char* name;
  // n and nloc are the two orders passed to the driver, length is the workspace size and status is
  // the code expected in info.
  std::int64_t n, nloc, restart, preconditioning, length, status;
  const char* error_text;
};

class GmresArgumentError : public testing::TestWithParam<ArgumentCase> {};

TEST_P(GmresArgumentError, EndsOnTheFirstCallAndChangesNothingElse) {
  const ArgumentCase& c = GetParam();
  std::int64_t restart = c.restart;
  // Filled with 7 + 7i so that any write into the workspace shows up.
  Vector work(c.length, Complex(7, 7));
  GmresControl control = gmres_fast_solver_control(1e-6, 100);
  control.gmres_options.preconditioning = c.preconditioning;
  // Preset values: the check must overwrite only the status and leave the iteration count 98 and
  // the workspace length 97 as they were.
  control.info = {99, 98, 97};
  control.backward_errors = {1.5, 2.5};
  GmresState state;
  // The log is sent into a string so that anything written there can be seen, and is detached with
  // a null pointer after the call.
  std::ostringstream log;
  textio::set_log_stream(&log);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  gmres_solve_revcom(c.n, c.nloc, restart, work, control, state);
  const std::string console = testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  textio::set_log_stream(nullptr);

  // A failed check ends the solve within this one call: the driver asks for nothing and leaves
  // state inactive.
  EXPECT_EQ(control.gmres_request.code, gmres_done);
  EXPECT_EQ(control.info.status, c.status);
  EXPECT_EQ(control.info.iterations, 98);
  EXPECT_EQ(control.info.workspace_length, 97);
  EXPECT_EQ(control.backward_errors.preconditioned, 1.5);
  EXPECT_EQ(control.backward_errors.unpreconditioned, 2.5);
  EXPECT_FALSE(state.active);
  EXPECT_TRUE(std::all_of(work.begin(), work.end(), [](Complex v) { return v == Complex(7, 7); }));
  EXPECT_EQ(console, "");
  EXPECT_EQ(log.str(), "");
  // Compared byte for byte, spaces and blank lines included.
  EXPECT_EQ(errors, std::string(c.error_text));
}

// Fields: name, n, nloc, restart, preconditioning, length, status, text. For
// distributed_too_small, restart 2 needs at least 2 (4 + 2 + 5) + 5 * 4 + 1 = 43 values even
// counted with the smaller order 4, more than 40. For no_restart_fits, even M = 1 needs 1 (4 + 1 +
// 5) + 5 * 4 + 1 = 31 > 25, so no lower restart helps.
INSTANTIATE_TEST_SUITE_P(
    Checks, GmresArgumentError,
    testing::Values(
        ArgumentCase{"order_zero", 0, 0, 5, 2, 100, -1, "\n  ERROR GMRES : \n      N < 1 \n\n"},
        ArgumentCase{"local_order_zero", 4, 0, 5, 2, 100, -1, "\n  ERROR GMRES : \n      N < 1 \n\n"},
        ArgumentCase{"restart_zero", 4, 4, 0, 2, 100, -2, "\n  ERROR GMRES :\n      M < 1 \n\n"},
        ArgumentCase{"restart_negative", 4, 4, -3, 2, 100, -2, "\n  ERROR GMRES :\n      M < 1 \n\n"},
        ArgumentCase{"side_four", 4, 4, 2, 4, 100, -5, "\n  ERROR GMRES : \n      Undefined preconditioner \n\n"},
        ArgumentCase{"side_negative", 4, 4, 2, -1, 100, -5, "\n  ERROR GMRES : \n      Undefined preconditioner \n\n"},
        ArgumentCase{"distributed_too_small", 8, 4, 2, 2, 40, -3,
                     "\n  ERROR GMRES : \n      Not enough space for the problem\n\n"},
        ArgumentCase{"no_restart_fits", 4, 4, 2, 2, 25, -3,
                     "\n  ERROR GMRES : \n      Not enough space for the problem\n"
                     "      the space does not permit any m\n\n"}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

TEST(GmresDriver, NegativeErrorChannelWritesToTheLog) {
  // Restart 0 fails the M < 1 check, the same error as restart_zero above.
  std::int64_t restart = 0;
  Vector work(100);
  GmresControl control = gmres_fast_solver_control(1e-6, 100);
  // With a negative error channel, the message goes to the log stream and nothing reaches standard
  // error.
  control.gmres_options.error_channel = -7;
  GmresState state;
  std::ostringstream log;
  textio::set_log_stream(&log);
  testing::internal::CaptureStderr();
  gmres_solve_revcom(4, 4, restart, work, control, state);
  const std::string errors = testing::internal::GetCapturedStderr();
  textio::set_log_stream(nullptr);
  EXPECT_EQ(control.info.status, gmres_bad_restart);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(log.str(), "\n  ERROR GMRES :\n      M < 1 \n\n");
}

TEST(GmresDriver, WorkspaceTooSmallLowersTheRestartToTheLargestThatFits) {
  // N = 24: M = 10 needs 10 (10 + 24 + 5) + 5 * 24 + 1 = 511 values, M = 9 needs 463.
  // The recurrence residual (option 0) keeps one vector more and one restart less; an
  // invalid option is counted like it (535) but lowered like the true residual.
  DenseSystem system = random_system(24, 77);
  system.right_diagonal = jacobi(system);
  // Pairs of (residual option, restart expected after lowering). Each work buffer holds 510
  // values, one short of the 511 that M = 10 needs with the true residual.
  for (const auto& [residual_option, lowered] : {std::pair{1, 9}, std::pair{0, 8}, std::pair{2, 9}}) {
    SCOPED_TRACE("residual at restart " + std::to_string(residual_option));
    std::int64_t restart = 10;
    Vector work(510);
    std::copy(system.b.begin(), system.b.end(), work.begin() + system.n);
    GmresControl control = gmres_fast_solver_control(1e-10, 500);
    control.gmres_options.residual_at_restart = residual_option;
    control.gmres_options.warning_channel = -1;
    GmresState state;
    const SolveResult result = drive(system, restart, work, control, state);
    EXPECT_EQ(restart, lowered);
    // The reported length is the one for the requested M = 10: 511 with the true residual, and 535
    // = 511 + 24 with the extra vector counted.
    EXPECT_EQ(control.info.workspace_length, residual_option == 1 ? 511 : 535);
    // The invalid option 2 comes back as 1, the true residual; the options 0 and 1 are kept.
    EXPECT_EQ(control.gmres_options.residual_at_restart, residual_option == 0 ? 0 : 1);
    // One free-form line each: a blank, the text, a blank and the count in 20 columns.
    const std::string block = "\n  WARNING GMRES : \n        Workspace too small for M\n        New value for M " +
                              std::string(20, ' ') + std::to_string(lowered) + "\n\n";
    EXPECT_NE(result.console.find(block), std::string::npos) << result.console;
    EXPECT_EQ(control.info.status, gmres_converged);
    EXPECT_TRUE(result.blocks_ok);
    EXPECT_LT(relative_difference(result.x, direct_solution(system)), 1e-8);
  }
}

TEST(GmresDriver, SettingsAreCorrectedInTheCallersWords) {
  DenseSystem system = random_system(6, 5);
  std::int64_t restart = 50;
  // Room for M = 50 and ten values more, so the only reason to lower M is that it exceeds N = 6.
  Vector work(gmres_required_length(6, 50, false) + 10);
  std::copy(system.b.begin(), system.b.end(), work.begin() + system.n);
  // A default control rather than the fast-solver one, so the settings and the convergence history
  // are printed as well.
  GmresControl control;
  // These values include an undefined orthogonalisation, an undefined initial guess, a negative
  // iteration limit and residual option 3, each expected back as its default below.
  control.gmres_options = {0, -1, -1, 0, 7, 5, 0, 3};
  control.gmres_tolerances.tolerance = 1e-10;
  GmresState state;
  const SolveResult result = drive(system, restart, work, control, state);
  EXPECT_EQ(restart, 6);
  EXPECT_EQ(control.gmres_options.orthogonalisation, 0);
  EXPECT_EQ(control.gmres_options.initial_guess, 0);
  EXPECT_EQ(control.gmres_options.max_iterations, 6);
  EXPECT_EQ(control.gmres_options.residual_at_restart, 1);
  // The length for the lowered restart, still counted with the extra basis vector.
  EXPECT_EQ(control.info.workspace_length, gmres_required_length(6, 6, false));
  // Each text must appear somewhere in the output; their order is not checked.
  for (const char* text : {"\n  WARNING  GMRES : \n        Undefined orthogonalisation \n        Default MGS \n\n",
                           "\n  WARNING GMRES : \n        Undefined intial guess \n        Default x0 = 0 \n\n",
                           "\n  WARNING GMRES :\n        Negative max number of iterations\n        Default N \n\n",
                           "\n  WARNING GMRES :\n        Undefined strategy for the residual\n        at restart\n"
                           "        Default 1 \n\n",
                           "\n  WARNING GMRES : \n        Parameter M bigger than N\n        New value for M                     6\n\n", "Restart:       6\n",
                           "No preconditioning\n", "CONVERGENCE HISTORY FOR GMRES\n",
                           "    the residual is normalised by ||b||\n", "info(1) =  0\n"})
    EXPECT_NE(result.console.find(text), std::string::npos) << text;
  EXPECT_EQ(control.info.status, gmres_converged);
}

TEST(GmresDriver, FastSolverSettingsWriteOnlyIterationLinesAndTheConvergedLine) {
  DenseSystem system = random_system(30, 99);
  system.right_diagonal = jacobi(system);
  std::int64_t restart = 5;
  Vector work = workspace_for(system, restart);
  GmresControl control = gmres_fast_solver_control(1e-9, 300);
  GmresState state;
  std::ostringstream log;
  textio::set_log_stream(&log);
  testing::internal::CaptureStderr();
  const SolveResult result = drive(system, restart, work, control, state);
  const std::string errors = testing::internal::GetCapturedStderr();
  textio::set_log_stream(nullptr);

  ASSERT_EQ(control.info.status, gmres_converged);
  EXPECT_EQ(errors, "");
  // The fast-solver output goes both to standard output and to the log, and the two copies must be
  // equal.
  EXPECT_EQ(result.console, log.str());
  // 3X, 'Iteration', I4, ':', 6X, D12.4
  const std::regex record(R"(   Iteration[ \d]{3}\d:        0\.\d{4}D[+-]\d\d)");
  std::istringstream lines(result.console);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  // One record per iteration, plus the final converged line.
  ASSERT_EQ(all.size(), static_cast<std::size_t>(control.info.iterations) + 1);
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    EXPECT_TRUE(std::regex_match(all[i], record)) << all[i];
    // "   Iteration" is twelve characters, so substr(12, 4) is the I4 field; records are numbered
    // from 1 without gaps.
    EXPECT_EQ(std::stoi(all[i].substr(12, 4)), static_cast<int>(i) + 1);
  }
  EXPECT_EQ(all.back(), "  Solution converged!");
  // Both backward errors are the recomputed residual over ||b||.
  EXPECT_DOUBLE_EQ(control.backward_errors.preconditioned, control.backward_errors.unpreconditioned);
}

TEST(GmresDriver, NanRightHandSideEndsAsNotConverged) {
  DenseSystem system = random_system(10, 3);
  // A single NaN entry in b.
  system.b[4] = Complex(std::numeric_limits<double>::quiet_NaN(), 0.0);
  system.right_diagonal = jacobi(system);
  std::int64_t restart = 5;
  Vector work = workspace_for(system, restart);
  GmresControl control = gmres_fast_solver_control(1e-8, 100);
  GmresState state;
  const SolveResult result = drive(system, restart, work, control, state);
  EXPECT_EQ(control.info.status, gmres_not_converged);
  EXPECT_EQ(control.info.iterations, 1);  // the first estimate is not a number
  EXPECT_EQ(result.console.find("Solution converged!"), std::string::npos);
  EXPECT_FALSE(state.active);
}

TEST(GmresDriver, NullRightHandSideGivesZeroAtOnce) {
  DenseSystem system = random_system(5, 8);
  std::fill(system.b.begin(), system.b.end(), Complex{});
  std::int64_t restart = 3;
  Vector work = workspace_for(system, restart);
  std::fill_n(work.begin(), 5, Complex(1, 1));  // an initial guess that must be cleared
  GmresControl control = gmres_fast_solver_control(1e-8, 100);
  control.gmres_options.initial_guess = 1;
  control.gmres_options.warning_channel = -1;
  GmresState state;
  const SolveResult result = drive(system, restart, work, control, state);
  // Only <b, b> is requested: the zero norm ends the solve before any product.
  EXPECT_EQ(result.trace.size(), 1u);
  EXPECT_EQ(control.info.status, 0);
  EXPECT_EQ(control.info.iterations, 0);
  EXPECT_EQ(control.backward_errors.preconditioned, 0.0);
  // The nonzero guess comes back as zeros. In the first warning, 65 = 3 (5 + 3 + 5) + 5 * 5 + 1 is
  // the count for M = 3 with the true residual, while workspace_for allocated 3 (5 + 3 + 5) + 6 *
  // 5 + 1 = 70.
  EXPECT_TRUE(std::all_of(result.x.begin(), result.x.end(), [](Complex v) { return v == Complex{}; }));
  // The first call reports the workspace for M; the second the null right-hand side.
  EXPECT_TRUE(result.console.starts_with("\n  WARNING GMRES : \n        For M =                     3  optimal value \n"
                                           "        for LWORK =                     65\n\n")) << result.console;
  EXPECT_TRUE(result.console.ends_with("\n\n  WARNING GMRES : \n        Null right hand side\n        solution set to zero\n\n"))
      << result.console;
}

TEST(GmresDriver, ExactInitialGuessIsKept) {
  // A = diag(2, 4) and b = (1, 2), so x = (0.5, 0.5) is exact: 2 * 0.5 = 1 and 4 * 0.5 = 2.
  DenseSystem system{2, {2.0, 0.0, 0.0, 4.0}, {1.0, 2.0}};
  std::int64_t restart = 2;
  Vector work = workspace_for(system, restart);
  work[0] = 0.5;
  work[1] = 0.5;
  GmresControl control = gmres_fast_solver_control(1e-8, 100);
  control.gmres_options.preconditioning = gmres_no_preconditioning;
  control.gmres_options.initial_guess = 1;
  GmresState state;
  const SolveResult result = drive(system, restart, work, control, state);
  EXPECT_EQ(control.info.status, 0);
  EXPECT_EQ(control.info.iterations, 0);
  // Compared exactly: the kept guess must come back bit for bit.
  EXPECT_EQ(result.x, (Vector{0.5, 0.5}));
  // A zero initial residual ends the solve without printing anything.
  EXPECT_EQ(result.console, "");
  ASSERT_EQ(result.trace.size(), 3u);  // <b, b>, A x, <r, r>
  EXPECT_EQ(result.trace[1].code, gmres_product);
}

TEST(GmresDriver, IterationLimitEndsAsNotConvergedWithItsWarning) {
  DenseSystem system = random_system(20, 11);
  system.right_diagonal = jacobi(system);
  std::int64_t restart = 5;
  Vector work = workspace_for(system, restart);
  // Tolerance 1e-14 with a limit of one iteration, so the solve must stop unconverged after its
  // first step.
  GmresControl control = gmres_fast_solver_control(1e-14, 1);
  control.gmres_options.warning_channel = -1;
  GmresState state;
  const SolveResult result = drive(system, restart, work, control, state);
  EXPECT_EQ(control.info.status, gmres_not_converged);
  EXPECT_EQ(control.info.iterations, 1);
  EXPECT_EQ(count_iteration_lines(result.console), 1);
  EXPECT_GT(control.backward_errors.preconditioned, 1e-14);
  EXPECT_NE(result.console.find("\n  WARNING GMRES : \n        No convergence after \n"), std::string::npos);
  // The warning must end with the count, the word iterations and a blank line.
  EXPECT_TRUE(std::regex_search(result.console, std::regex(R"( +1 +iterations \n\n$)")));
  // x is the last candidate, not the start value.
  EXPECT_TRUE(std::any_of(result.x.begin(), result.x.end(), [](Complex v) { return v != Complex{}; }));
}

TEST(GmresDriver, BreakdownEndsTheSolveWithoutDividingByZero) {
  // Exact arithmetic on purpose: the first step leaves w = 0 after orthogonalisation,
  // below the restart length, so no next basis vector may be formed from it.
  // 2 I with b = e1: the first step spans the solution.
  DenseSystem scaled_identity{3, {2.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 2.0}, {1.0, 0.0, 0.0}};
  // The zero matrix: the invariant space holds no solution; one step, not fifty.
  DenseSystem zero{3, Vector(9, 0.0), {1.0, 0.0, 0.0}};
  // Each pair holds its own copy of the system, and the structured binding refers into the
  // initializer list.
  for (const auto& [system, status] : {std::pair{scaled_identity, gmres_converged}, std::pair{zero, gmres_not_converged}}) {
    std::int64_t restart = 3;
    Vector work = workspace_for(system, restart);
    GmresControl control = gmres_fast_solver_control(1e-10, 50);
    control.gmres_options.preconditioning = gmres_no_preconditioning;
    GmresState state;
    const SolveResult result = drive(system, restart, work, control, state);
    EXPECT_EQ(control.info.status, status);
    EXPECT_EQ(control.info.iterations, 1);
    EXPECT_EQ(count_iteration_lines(result.console), 1);
    if (status == gmres_converged) {
      EXPECT_EQ(result.x, (Vector{0.5, 0.0, 0.0}));
    }
  }
}

TEST(GmresDriver, NextCallAfterTheEndStartsAFreshSolve) {
  DenseSystem system = random_system(12, 21);
  system.right_diagonal = jacobi(system);
  std::int64_t restart = 4;
  GmresState state;
  // A limit of two iterations at tolerance 1e-14 forces an unconverged end.
  GmresControl first = gmres_fast_solver_control(1e-14, 2);
  Vector work = workspace_for(system, restart);
  drive(system, restart, work, first, state);
  ASSERT_EQ(first.info.status, gmres_not_converged);
  GmresControl second = gmres_fast_solver_control(1e-10, 200);
  Vector fresh = workspace_for(system, restart);
  // The same GmresState is reused with a fresh control and workspace: after the first solve has
  // ended, the next call begins anew instead of resuming.
  const SolveResult result = drive(system, restart, fresh, second, state);
  EXPECT_EQ(second.info.status, gmres_converged);
  EXPECT_EQ(result.trace.front().code, gmres_dot_products);  // <b, b> again
  EXPECT_LT(relative_difference(result.x, direct_solution(system)), 1e-8);
}

TEST(GmresWorkspace, LengthForTheFastSolvesClampsTheRestart) {
  // Restart is clamped to [1, n]: 50 becomes 10, and 0 or -4 become 1. For restart 4: 4 (10 + 4 +
  // 5) + 60 + 1 = 137.
  EXPECT_EQ(gmres_workspace_length(10, 4), 4 * (10 + 4 + 5) + 6 * 10 + 1);
  EXPECT_EQ(gmres_workspace_length(10, 50), 10 * (10 + 10 + 5) + 6 * 10 + 1);
  EXPECT_EQ(gmres_workspace_length(10, 0), 1 * (10 + 1 + 5) + 6 * 10 + 1);
  EXPECT_EQ(gmres_workspace_length(10, -4), gmres_workspace_length(10, 1));
  // With n = 0, only the single trailing value is left.
  EXPECT_EQ(gmres_workspace_length(0, 5), 1);
  // With n = 2^40 the restart stays 2^40, and 2^40 (2^40 + 2^40 + 5) exceeds 64 bits, so no length
  // is returned; gmres_required_length saturates at the largest int64 instead.
  EXPECT_FALSE(gmres_workspace_length(std::int64_t{1} << 40, std::int64_t{1} << 40).has_value());
  EXPECT_EQ(gmres_required_length(10, std::int64_t{1} << 40, true), std::numeric_limits<std::int64_t>::max());
  // The layout ends where the required length says.
  for (const bool true_residual : {true, false})
    EXPECT_EQ(gmres_layout(13, 7, true_residual).end, gmres_required_length(13, 7, true_residual));
}

TEST(GmresLoop, RunsASolveThroughCallbacks) {
  DenseSystem system = random_system(25, 314);
  const Vector reference = direct_solution(system);
  const Vector inverse_diagonal = jacobi(system);
  std::int64_t restart = 6;
  Vector work = workspace_for(system, restart);
  GmresControl control = gmres_fast_solver_control(1e-11, 500);
  int products = 0, preconditionings = 0;
  GmresOperators operators;
  // Spans of n values: x is read and z written; each call counts once.
  operators.product = [&](std::span<const Complex> x, std::span<Complex> z) {
    ++products;
    for (std::int64_t i = 0; i < system.n; ++i) {
      z[i] = 0.0;
      for (std::int64_t j = 0; j < system.n; ++j) z[i] += system.a[i + j * system.n] * x[j];
    }
  };
  // Only a right preconditioner is supplied; the fast-solver control asks for that side, as the
  // next test's expectation shows.
  operators.right_preconditioner = [&](std::span<const Complex> x, std::span<Complex> z) {
    ++preconditionings;
    for (std::int64_t i = 0; i < system.n; ++i) z[i] = inverse_diagonal[i] * x[i];
  };
  testing::internal::CaptureStdout();
  // run_gmres answers the requests through these callbacks; work holds b at offset n and returns x
  // in its first n entries.
  run_gmres(system.n, restart, work, control, operators);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(control.info.status, gmres_converged);
  EXPECT_EQ(count_iteration_lines(console), control.info.iterations);
  // At least one product and one preconditioning per iteration; the recomputed residual in the
  // tiny trace shows why there can be more.
  EXPECT_GE(products, control.info.iterations);
  EXPECT_GE(preconditionings, control.info.iterations);
  EXPECT_LT(relative_difference(Vector(work.begin(), work.begin() + system.n), reference), 1e-8);
}

TEST(GmresLoop, AnUnansweredRequestLeavesTheLoop) {
  DenseSystem system = random_system(8, 2);
  std::int64_t restart = 4;
  Vector work = workspace_for(system, restart);
  GmresControl control = gmres_fast_solver_control(1e-10, 100);
  GmresOperators operators;  // no preconditioner for a right-preconditioned solve
  // The product leaves z as it is; only the missing preconditioner matters here.
  operators.product = [](std::span<const Complex>, std::span<Complex>) {};
  run_gmres(system.n, restart, work, control, operators);
  // The loop stops at the first request it has no callback for, leaving that request in control
  // and the status at not converged.
  EXPECT_EQ(control.gmres_request.code, gmres_right_preconditioner);
  EXPECT_EQ(control.info.status, gmres_not_converged);
}

}  // namespace
}  // namespace orvanta
