#pragma once
// Restarted GMRES driven by reverse communication. The driver never sees the matrix or
// the preconditioners: every call either hands back a request (apply A, apply P1, apply
// P2, form dot products) naming blocks of the caller's workspace, or reports the end of
// the solve. The caller serves the request and calls again with the same arguments.
//
// Workspace positions in requests are 0-based offsets into the caller's array; every
// operand and result is a block of nloc consecutive values starting there (gmres_workspace.h
// holds the layout).
#include <cstdint>
#include <functional>
#include <span>

#include "solver/common/geometry_types.h"

namespace orvanta {

// Request codes handed back in GmresRequest::code.
inline constexpr std::int64_t gmres_done = 0;
inline constexpr std::int64_t gmres_product = 1;               // result := A * operand
inline constexpr std::int64_t gmres_left_preconditioner = 2;   // result := P1 * operand
inline constexpr std::int64_t gmres_right_preconditioner = 3;  // result := P2 * operand
inline constexpr std::int64_t gmres_dot_products = 4;          // result(i) := <operand column i, second_operand>

// The request of the last return. Offsets are 0-based into the workspace.
struct GmresRequest {
  std::int64_t code = gmres_done;
  std::int64_t operand = 0;         // first value of the operand (for dot products: of an nloc x count block)
  std::int64_t second_operand = 0;  // the vector the block is dotted with (dot products only)
  std::int64_t result = 0;          // first value of the result
  std::int64_t count = 0;           // number of dot products (dot products only)
};

// Preconditioning sides.
inline constexpr std::int64_t gmres_no_preconditioning = 0;
inline constexpr std::int64_t gmres_left_preconditioning = 1;
inline constexpr std::int64_t gmres_right_preconditioning = 2;
inline constexpr std::int64_t gmres_two_sided_preconditioning = 3;

// Orthogonalisation variants.
inline constexpr std::int64_t gmres_modified_gram_schmidt = 0;
inline constexpr std::int64_t gmres_iterated_modified_gram_schmidt = 1;
inline constexpr std::int64_t gmres_classical_gram_schmidt = 2;
inline constexpr std::int64_t gmres_iterated_classical_gram_schmidt = 3;

// Settings. Invalid orthogonalisation, initial-guess, iteration-limit and restart-residual
// entries are replaced in place on the first call of a solve; an invalid preconditioning
// side is an error. Channel 6 writes to output.log and any other nonzero channel to the
// console, except that a negative error channel means output.log too; channel 0 sends
// errors to standard error and turns warnings and history off.
struct GmresOptions {
  std::int64_t error_channel = 0;    // 0: standard error
  std::int64_t warning_channel = 0;  // 0: no warnings
  std::int64_t history_channel = 0;  // 0: no settings header and no end report
  std::int64_t preconditioning = gmres_right_preconditioning;
  std::int64_t orthogonalisation = gmres_modified_gram_schmidt;
  std::int64_t initial_guess = 0;        // 0: start from x = 0, 1: the caller's x
  std::int64_t max_iterations = 0;       // Arnoldi steps over all cycles; 0 or less: N
  std::int64_t residual_at_restart = 1;  // 1: recompute b - A x, 0: from the recurrence (M + 1 basis vectors)
};

// Tolerance on the backward error and its normalisations: the unpreconditioned residual
// is divided by x_weight*||x|| + constant (||b|| when both are 0), the preconditioned one
// by preconditioned_x_weight*||x|| + preconditioned_constant (||P1 b|| when both are 0).
struct GmresTolerances {
  double tolerance = 0.0;
  double x_weight = 0.0;
  double constant = 0.0;
  double preconditioned_x_weight = 0.0;
  double preconditioned_constant = 0.0;
};

// Status codes in GmresInfo::status.
inline constexpr std::int64_t gmres_converged = 0;
inline constexpr std::int64_t gmres_bad_order = -1;             // N < 1 or nloc < 1
inline constexpr std::int64_t gmres_bad_restart = -2;           // M < 1
inline constexpr std::int64_t gmres_workspace_too_small = -3;   // no restart fits the workspace
inline constexpr std::int64_t gmres_not_converged = -4;         // iteration limit, or a backward error that is not a number
inline constexpr std::int64_t gmres_bad_preconditioning = -5;   // preconditioning side outside 0..3

struct GmresInfo {
  std::int64_t status = 0;
  std::int64_t iterations = 0;
  std::int64_t workspace_length = 0;  // length the requested restart needs
};

struct GmresBackwardErrors {
  double preconditioned = 0.0;
  double unpreconditioned = 0.0;
};

// The control words one solve passes on every call.
struct GmresControl {
  GmresRequest gmres_request;
  GmresOptions gmres_options;
  GmresTolerances gmres_tolerances;
  GmresInfo info;
  GmresBackwardErrors backward_errors;
};

// The settings both fast solves use: right preconditioning, modified Gram-Schmidt, zero
// initial guess, true residual at restart, no warning or history text.
GmresControl gmres_fast_solver_control(double tolerance, std::int64_t max_iterations);

// Where the next call continues. Each name is the request whose answer it takes.
enum class GmresStage : std::int8_t {
  start,
  rhs_norm,
  preconditioned_rhs,
  preconditioned_rhs_norm,
  initial_product,
  initial_left,
  initial_norm,
  arnoldi_right,
  arnoldi_product,
  arnoldi_left,
  mgs_dot,
  cgs_dots,
  column_norm,
  candidate_right,
  iterate_norm,
  test_product,
  test_residual_norm,
  test_left,
  test_preconditioned_norm,
  solution_norm,
  restart_product,
  restart_left,
  restart_norm,
};

// What a freshly formed candidate iterate is wanted for.
enum class GmresCandidateUse : std::int8_t { iterate_norm, convergence_test, restart };

// What the driver keeps between the calls of one solve. The caller owns it; a
// default-constructed state is inactive, and the driver makes it inactive again at the
// end of every solve.
struct GmresState {
  bool active = false;
  GmresStage resume_point = GmresStage::start;
  std::int64_t restart_count = 0;  // completed cycles
  std::int64_t column = 0;         // Arnoldi step j of the cycle, 1..M
  std::int64_t row = 0;            // 0-based basis vector of the current modified Gram-Schmidt sweep
  std::int64_t sweep_count = 0;
  bool true_residual_at_restart = true;
  double beta = 0.0;
  double estimate_norm = 0.0;
  double true_residual_norm = 0.0;
  double iterate_norm = 0.0;
  double projection_norm = 0.0;
  double arnoldi_backward_error = 0.0;
  double true_backward_error = 0.0;
  double weight_x = 0.0;
  double weight_b = 0.0;
  double weight_px = 0.0;
  double weight_pb = 0.0;
  GmresCandidateUse candidate_use = GmresCandidateUse::iterate_norm;
  // A breakdown (zero norm) or an estimate that is not a number: the next convergence
  // test ends the solve whatever it finds.
  bool final_test = false;
  // The test is made on the iterate of a restart whose residual vanished: its iteration
  // line was already written.
  bool silent_test = false;
};

// One call of the driver. n: order of the system; nloc: length of the vectors in the
// workspace (n here); restart: M, lowered in place when it exceeds n or does not fit the
// workspace (the lowered value stays with the caller); work: the workspace, b at offsets
// nloc..2*nloc-1 before the first call, x at 0..nloc-1 (the initial guess when
// initial_guess = 1, the solution or last iterate at the end).
void gmres_solve_revcom(std::int64_t n, std::int64_t nloc, std::int64_t& restart, std::span<Complex> work,
                        GmresControl& control, GmresState& state);

// The operators a caller serves requests with. x is the operand, z the result, both nloc long.
using GmresVectorMap = std::function<void(std::span<const Complex> x, std::span<Complex> z)>;
struct GmresOperators {
  GmresVectorMap product;
  GmresVectorMap left_preconditioner;   // empty: a request for it ends the loop
  GmresVectorMap right_preconditioner;  // empty: a request for it ends the loop
};

// Drives one solve to its end with nloc = n, answering every request through `operators`.
// A request the operators cannot answer leaves the loop: the solve is abandoned and
// reported as not converged, so the caller never takes the unfinished iterate.
void run_gmres(std::int64_t n, std::int64_t& restart, std::span<Complex> work, GmresControl& control,
               const GmresOperators& operators);

}  // namespace orvanta
