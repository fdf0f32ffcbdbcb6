// The entry of the GMRES driver: the checks of a solve's first call, then the iteration
// (gmres_cycle.cpp) from where the previous call stopped.
#include <algorithm>
#include <cmath>

#include "solver/gmres/gmres.h"
#include "solver/gmres/gmres_cycle.h"
#include "solver/gmres/gmres_messages.h"
#include "solver/gmres/gmres_workspace.h"

namespace orvanta {

namespace {

// The largest restart whose layout fits `length` values for order n, or 0 when none does.
std::int64_t largest_fitting_restart(std::int64_t n, std::int64_t length, std::int64_t residual_option_as_passed,
                                     bool true_residual_at_restart) {
  const double shifted = static_cast<double>(n) + 5.0;
  const double discriminant =
      shifted * shifted + 4.0 * (static_cast<double>(length) - 5.0 * static_cast<double>(n) - 1.0);
  if (!(discriminant >= 0.0)) return 0;
  const double root = (-shifted + std::sqrt(discriminant)) / 2.0;
  std::int64_t m = root >= 1.0 ? static_cast<std::int64_t>(std::trunc(root)) : 0;
  if (residual_option_as_passed == 0) m -= 1;
  // Rounding of the root must never hand out a layout longer than the workspace.
  while (m > 0 && gmres_required_length(n, m, true_residual_at_restart) > length) --m;
  return m;
}

// The checks and replacements of a solve's first call. True when the solve may start;
// otherwise info.status holds the error and the error block has been written.
bool accept_first_call(std::int64_t n, std::int64_t nloc, std::int64_t& restart, std::int64_t length,
                       GmresControl& control) {
  GmresOptions& options = control.gmres_options;
  const std::int64_t error_channel = options.error_channel < 0 ? 6 : options.error_channel;
  const std::int64_t warning_channel = options.warning_channel;
  const auto fail = [&](std::int64_t status, std::initializer_list<GmresLine> lines) {
    write_gmres_block(error_channel, lines);
    control.info.status = status;
    return false;
  };
  const auto warn = [&](std::initializer_list<GmresLine> lines) {
    if (warning_channel != 0) write_gmres_block(warning_channel, lines);
  };

  if (n < 1 || nloc < 1) return fail(gmres_bad_order, {{" ERROR GMRES : "}, {"     N < 1 "}});
  if (restart < 1) return fail(gmres_bad_restart, {{" ERROR GMRES :"}, {"     M < 1 "}});
  if (options.preconditioning < 0 || options.preconditioning > 3)
    return fail(gmres_bad_preconditioning, {{" ERROR GMRES : "}, {"     Undefined preconditioner "}});

  // An invalid restart-residual option is still counted with the extra basis vector.
  const std::int64_t residual_option_as_passed = options.residual_at_restart;
  const bool counted_as_true_residual = residual_option_as_passed == 1;
  std::int64_t required = gmres_required_length(nloc, restart, counted_as_true_residual);
  warn({{" WARNING GMRES : "}, {"       For M = ", restart, " optimal value "}, {"       for LWORK =  ", required}});

  if (options.orthogonalisation < 0 || options.orthogonalisation > 3) {
    options.orthogonalisation = gmres_modified_gram_schmidt;
    warn({{" WARNING  GMRES : "}, {"       Undefined orthogonalisation "}, {"       Default MGS "}});
  }
  if (options.initial_guess < 0 || options.initial_guess > 1) {
    options.initial_guess = 0;
    warn({{" WARNING GMRES : "}, {"       Undefined intial guess "}, {"       Default x0 = 0 "}});
  }
  if (options.max_iterations <= 0) {
    options.max_iterations = n;
    warn({{" WARNING GMRES :"}, {"       Negative max number of iterations"}, {"       Default N "}});
  }
  if (options.residual_at_restart < 0 || options.residual_at_restart > 1) {
    options.residual_at_restart = 1;
    warn({{" WARNING GMRES :"},
          {"       Undefined strategy for the residual"},
          {"       at restart"},
          {"       Default 1 "}});
  }
  if (restart > n) {
    restart = n;
    warn({{" WARNING GMRES : "}, {"       Parameter M bigger than N"}, {"       New value for M ", restart}});
    required = gmres_required_length(nloc, restart, counted_as_true_residual);
  }
  if (required > length) {
    if (nloc != n)
      return fail(gmres_workspace_too_small, {{" ERROR GMRES : "}, {"     Not enough space for the problem"}});
    // Never above the restart asked for: an invalid restart-residual option was counted
    // with one vector more than the layout that will be used.
    const std::int64_t m = std::min(
        restart, largest_fitting_restart(n, length, residual_option_as_passed, options.residual_at_restart == 1));
    if (m <= 0)
      return fail(gmres_workspace_too_small, {{" ERROR GMRES : "},
                                              {"     Not enough space for the problem"},
                                              {"     the space does not permit any m"}});
    restart = m;
    warn({{" WARNING GMRES : "}, {"       Workspace too small for M"}, {"       New value for M ", restart}});
  }
  // The length for the restart before any lowering to fit the workspace.
  control.info.workspace_length = required;
  return true;
}

}  // namespace

GmresControl gmres_fast_solver_control(double tolerance, std::int64_t max_iterations) {
  GmresControl control;
  control.gmres_options = GmresOptions{.error_channel = 0,
                                       .warning_channel = 0,
                                       .history_channel = 0,
                                       .preconditioning = gmres_right_preconditioning,
                                       .orthogonalisation = gmres_modified_gram_schmidt,
                                       .initial_guess = 0,
                                       .max_iterations = max_iterations,
                                       .residual_at_restart = 1};
  control.gmres_tolerances.tolerance = tolerance;
  return control;
}

void gmres_solve_revcom(std::int64_t n, std::int64_t nloc, std::int64_t& restart, std::span<Complex> work,
                        GmresControl& control, GmresState& state) {
  if (!state.active) {
    if (!accept_first_call(n, nloc, restart, static_cast<std::int64_t>(work.size()), control)) {
      control.gmres_request.code = gmres_done;
      return;
    }
    state = GmresState{};
    state.active = true;
    if (control.gmres_options.history_channel != 0)
      write_gmres_history_header(n, nloc, restart, control.gmres_options, control.gmres_tolerances,
                                 control.info.workspace_length);
  }
  const GmresLayout layout = gmres_layout(nloc, restart, control.gmres_options.residual_at_restart == 1);
  advance_gmres_cycle(work, layout, control, state);
  if (control.gmres_request.code == gmres_done) state.active = false;
}

}  // namespace orvanta
