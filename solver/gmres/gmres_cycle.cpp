/*
 * Advances one restarted, preconditioned GMRES solve by a single reverse-communication call. Cycle
 * is rebuilt on every call around the caller's workspace, the block offsets in GmresLayout, the
 * control words and the persistent GmresState. resume dispatches on state.resume_point to the
 * handler that takes the answer to the last request. Each handler either posts a new request
 * (code, offsets, next stage) and returns, or goes straight on to the following step. Control
 * flows from the norm of b and the tolerance weights, through the initial residual, into Arnoldi
 * steps (right preconditioner, product, left preconditioner, Gram-Schmidt, Givens rotations), then
 * a backward-error estimate, a test on the recomputed residual, and either the end of the solve,
 * the next step or a restart.
 */
#include "solver/gmres/gmres_cycle.h"

#include <algorithm>
#include <cmath>

#include "solver/common/lapack.h"
#include "solver/gmres/gmres_messages.h"
#include "textio/messages.h"

namespace orvanta {

namespace {

// The BLAS routines called here take every scalar argument by address, so the stride must be a
// named object whose address can be passed.
const std::int64_t unit_stride = 1;

void copy_vector(std::int64_t n, const Complex* from, Complex* to) {
  zcopy_(&n, from, &unit_stride, to, &unit_stride);
}

// y := y + alpha x
void add_scaled(std::int64_t n, Complex alpha, const Complex* x, Complex* y) {
  zaxpy_(&n, &alpha, x, &unit_stride, y, &unit_stride);
}

// y := alpha A x + beta y, A of `rows` x `columns` with leading dimension `rows`.
void multiply(std::int64_t rows, std::int64_t columns, Complex alpha, const Complex* a, const Complex* x, Complex beta,
              Complex* y) {
  zgemv_("N", &rows, &columns, &alpha, a, &rows, x, &unit_stride, &beta, y, &unit_stride, 1);
}

// (p, q) := (c p + s q, c q - conj(s) p)
void rotate(Complex& p, Complex& q, double c, Complex s) {
  // With a count of one, zrot_ rotates just the single pair p and q in place.
  zrot_(&unit_stride, &p, &unit_stride, &q, &unit_stride, &c, &s);
}

// hypot gives the modulus without squaring the parts, so large or tiny entries do not overflow or
// underflow.
double modulus(Complex z) { return std::hypot(z.real(), z.imag()); }

// One call's view of the workspace and the state, with one function per step of the
// iteration. A step either issues a request (and returns) or goes on to the next step.
struct Cycle {
  std::span<Complex> work;
  const GmresLayout& at;
  GmresControl& control;
  // Cycle lives only for one call, so every value that must outlast a request is kept in s and
  // never in Cycle.
  GmresState& s;

  // --- views -------------------------------------------------------------------------
  const GmresOptions& options() const { return control.gmres_options; }
  double tolerance() const { return control.gmres_tolerances.tolerance; }
  bool left() const {
    return options().preconditioning == gmres_left_preconditioning ||
           options().preconditioning == gmres_two_sided_preconditioning;
  }
  bool right() const {
    return options().preconditioning == gmres_right_preconditioning ||
           options().preconditioning == gmres_two_sided_preconditioning;
  }
  bool modified() const {
    return options().orthogonalisation == gmres_modified_gram_schmidt ||
           options().orthogonalisation == gmres_iterated_modified_gram_schmidt;
  }
  bool iterated() const {
    return options().orthogonalisation == gmres_iterated_modified_gram_schmidt ||
           options().orthogonalisation == gmres_iterated_classical_gram_schmidt;
  }
  std::int64_t nloc() const { return at.nloc; }
  std::int64_t m() const { return at.restart; }
  // Counts Arnoldi steps over all cycles: with M = 10, two completed cycles and column 3, this
  // gives 23.
  std::int64_t iteration() const { return s.restart_count * m() + s.column; }

  Complex* block(std::int64_t offset) { return work.data() + offset; }
  Complex* basis(std::int64_t k) { return block(at.v + k * at.nloc); }
  // H is stored by columns with leading dimension h_leading_dimension; columns 0..M-1 hold the
  // Hessenberg matrix, and column M is reused for g.
  Complex& h(std::int64_t i, std::int64_t j) { return work[at.h + i + j * at.h_leading_dimension]; }
  Complex& g(std::int64_t i) { return h(i, m()); }  // the rotated right-hand side
  // Holds the real cosines in the memory of a Complex block, so the block holds at least as many
  // doubles as there are rotations.
  double* rot_cos() { return reinterpret_cast<double*>(block(at.rot_cos)); }
  Complex* rot_sin() { return block(at.rot_sin); }
  // sqrt(Re <u, u>) from a dot product the caller put at `offset`.
  double returned_norm(std::int64_t offset) const { return std::sqrt(work[offset].real()); }
  // target := b - target
  void subtract_from_b(std::int64_t target) {
    const Complex* b = block(at.b);
    Complex* t = block(target);
    for (std::int64_t i = 0; i < nloc(); ++i) t[i] = b[i] - t[i];
  }
  void copy_block(std::int64_t from, std::int64_t to) { copy_vector(nloc(), block(from), block(to)); }

  // --- requests and endings -------------------------------------------------------------
  void request(std::int64_t code, std::int64_t operand, std::int64_t result, GmresStage next) {
    GmresRequest& r = control.gmres_request;
    r.code = code;
    r.operand = operand;
    r.result = result;
    // Only the fields this request needs are set; second_operand and count keep their old values
    // outside dot-product requests.
    s.resume_point = next;
  }
  void request_dots(std::int64_t block_start, std::int64_t vector, std::int64_t result, std::int64_t count,
                    GmresStage next) {
    request(gmres_dot_products, block_start, result, next);
    control.gmres_request.second_operand = vector;
    control.gmres_request.count = count;
  }
  void done() {
    control.gmres_request.code = gmres_done;
    // Sends the stage back to start, so a later call with this state begins a new solve.
    s.resume_point = GmresStage::start;
  }
  void warn(std::initializer_list<GmresLine> lines) {
    if (options().warning_channel != 0) write_gmres_block(options().warning_channel, lines);
  }
  // The endings of the start-up: x is the answer, nothing was iterated.
  void end_without_iterations() {
    control.info.status = gmres_converged;
    control.info.iterations = 0;
    control.backward_errors = {};
    done();
  }

  // --- start-up ---------------------------------------------------------------------------
  void start() {
    // A working copy is kept so that later steps can force a true residual at restart without
    // changing the caller's options.
    s.true_residual_at_restart = options().residual_at_restart == 1;
    s.restart_count = 0;
    s.beta = 0.0;
    if (options().initial_guess == 0) std::fill_n(block(at.x), nloc(), Complex{});
    // The first request is ||b||^2 into r0; every norm in this file is obtained as a dot product
    // the caller forms.
    request_dots(at.b, at.b, at.r0, 1, GmresStage::rhs_norm);
  }

  void on_rhs_norm() {
    const double b_norm = returned_norm(at.r0);
    // With b = 0, x = 0 solves the system exactly, so the solve ends before any product is
    // requested.
    if (b_norm == 0.0) {
      std::fill_n(block(at.x), nloc(), Complex{});
      warn({{" WARNING GMRES : "}, {"       Null right hand side"}, {"       solution set to zero"}});
      end_without_iterations();
      return;
    }
    const GmresTolerances& t = control.gmres_tolerances;
    s.weight_x = t.x_weight;
    // With both weights 0 the residual is measured relative to ||b||: for ||b|| = 5, weight_b = 5
    // and weight_x = 0.
    s.weight_b = (t.x_weight == 0.0 && t.constant == 0.0) ? b_norm : t.constant;
    s.weight_px = t.preconditioned_x_weight;
    s.weight_pb = t.preconditioned_constant;
    // The default preconditioned normalisation is ||P1 b||; without a left preconditioner P1 is
    // the identity, so ||b|| serves directly.
    if (t.preconditioned_x_weight == 0.0 && t.preconditioned_constant == 0.0) {
      if (left()) {
        request(gmres_left_preconditioner, at.b, at.r0, GmresStage::preconditioned_rhs);
        return;
      }
      s.weight_pb = b_norm;
    }
    initial_residual();
  }

  // r0 now holds P1 b; its squared norm is written to w.
  void on_preconditioned_rhs() { request_dots(at.r0, at.r0, at.w, 1, GmresStage::preconditioned_rhs_norm); }

  void on_preconditioned_rhs_norm() {
    s.weight_pb = returned_norm(at.w);
    initial_residual();
  }

  void initial_residual() {
    // With x = 0 the residual is b itself, so no product is needed.
    if (options().initial_guess == 0) {
      copy_block(at.b, at.r0);
      precondition_initial_residual();
      return;
    }
    request(gmres_product, at.x, at.r0, GmresStage::initial_product);
  }

  void on_initial_product() {
    subtract_from_b(at.r0);
    precondition_initial_residual();
  }

  void precondition_initial_residual() {
    if (left()) {
      request(gmres_left_preconditioner, at.r0, at.w, GmresStage::initial_left);
      return;
    }
    // Either way w ends up holding the residual that starts the cycle.
    copy_block(at.r0, at.w);
    on_initial_left();
  }

  void on_initial_left() { request_dots(at.w, at.w, at.r0, 1, GmresStage::initial_norm); }

  void on_initial_norm() {
    s.beta = returned_norm(at.r0);
    if (s.beta == 0.0) {
      warn({{" WARNING GMRES : "}, {"       Intial residual is zero"}, {"       initial guess is solution"}});
      end_without_iterations();
      return;
    }
    cycle_start();
  }

  // w holds the residual that starts the cycle and beta its norm (not 0).
  void cycle_start() {
    // v0 = w / beta and g = beta e1, the right-hand side of the small least-squares problem; beta
    // is nonzero at every path into here.
    const double inverse = 1.0 / s.beta;
    const Complex* w = block(at.w);
    Complex* v0 = basis(0);
    for (std::int64_t i = 0; i < nloc(); ++i) v0[i] = inverse * w[i];
    g(0) = s.beta;
    for (std::int64_t i = 1; i <= m(); ++i) g(i) = 0.0;
    s.column = 1;
    arnoldi_step();
  }

  // --- Arnoldi step ---------------------------------------------------------------------
  void arnoldi_step() {
    // c is the 0-based index of the basis vector being extended.
    const std::int64_t c = s.column - 1;
    if (right()) {
      request(gmres_right_preconditioner, at.v + c * nloc(), at.w, GmresStage::arnoldi_right);
      return;
    }
    // The product reads w and writes r0, so v_c itself stays untouched.
    copy_vector(nloc(), basis(c), block(at.w));
    request(gmres_product, at.w, at.r0, GmresStage::arnoldi_product);
  }

  void on_arnoldi_right() { request(gmres_product, at.w, at.r0, GmresStage::arnoldi_product); }

  void on_arnoldi_product() {
    if (left()) {
      request(gmres_left_preconditioner, at.r0, at.w, GmresStage::arnoldi_left);
      return;
    }
    copy_block(at.r0, at.w);
    orthogonalise();
  }

  void on_arnoldi_left() { orthogonalise(); }

  void orthogonalise() {
    const std::int64_t c = s.column - 1;
    // Both Gram-Schmidt variants add into this column, and repeated sweeps add again, so it starts
    // from zero.
    for (std::int64_t i = 0; i < s.column; ++i) h(i, c) = 0.0;
    s.sweep_count = 0;
    sweep();
  }

  void sweep() {
    s.sweep_count += 1;
    s.projection_norm = 0.0;
    if (modified()) {
      s.row = 0;
      // Modified Gram-Schmidt asks for one dot product at a time, each against w as updated by the
      // previous subtraction.
      request_dots(at.v, at.w, at.r0, 1, GmresStage::mgs_dot);
      return;
    }
    // Classical Gram-Schmidt asks for all `column` dot products against the same w at once; they
    // land in r0 onward.
    request_dots(at.v, at.w, at.r0, s.column, GmresStage::cgs_dots);
  }

  void on_mgs_dot() {
    const Complex coefficient = work[at.r0];
    const double size = modulus(coefficient);
    h(s.row, s.column - 1) += coefficient;
    // Sums the squared coefficients removed in this sweep, for the re-sweep test.
    s.projection_norm += size * size;
    add_scaled(nloc(), -coefficient, basis(s.row), block(at.w));
    s.row += 1;
    if (s.row < s.column) {
      request_dots(at.v + s.row * nloc(), at.w, at.r0, 1, GmresStage::mgs_dot);
      return;
    }
    // After the last basis vector, the norm of what remains of w is requested.
    request_dots(at.w, at.w, at.r0, 1, GmresStage::column_norm);
  }

  void on_cgs_dots() {
    const std::int64_t j = s.column;
    // Adds the dot products to column j-1 of H, then subtracts V times them from w in one
    // matrix-vector product.
    add_scaled(j, 1.0, block(at.r0), &h(0, j - 1));
    multiply(nloc(), j, -1.0, basis(0), block(at.r0), 1.0, block(at.w));
    const double norm = dznrm2_(&j, block(at.r0), &unit_stride);
    s.projection_norm = norm * norm;
    request_dots(at.w, at.w, at.r0, 1, GmresStage::column_norm);
  }

  void on_column_norm() {
    const double d = returned_norm(at.r0);
    if (iterated()) {
      s.projection_norm = std::sqrt(s.projection_norm);
      // A further sweep is made while the part removed is at least as large as what is left, up to
      // three sweeps in all: a removed norm of 2.0 against d = 0.5 sweeps again.
      if (s.projection_norm >= d && s.sweep_count < 3) {
        sweep();
        return;
      }
    }
    finish_column(d);
  }

  // d: the norm of w after orthogonalisation.
  void finish_column(double d) {
    const std::int64_t j = s.column;
    const std::int64_t c = j - 1;
    h(j, c) = d;
    if (d == 0.0) {
      // Exact breakdown: the Krylov space is invariant and its best iterate is at hand,
      // so this step's test is the last one and the next basis vector is never formed.
      s.final_test = true;
    } else if (j < m() || options().residual_at_restart == 0) {
      const double inverse = 1.0 / d;
      const Complex* w = block(at.w);
      Complex* next = basis(j);
      for (std::int64_t i = 0; i < nloc(); ++i) next[i] = inverse * w[i];
    }
    double* cosines = rot_cos();
    Complex* sines = rot_sin();
    // The rotations of the earlier steps are applied to the new column in their original order.
    for (std::int64_t i = 0; i < c; ++i) rotate(h(i, c), h(i + 1, c), cosines[i], sines[i]);
    Complex a = h(c, c);
    Complex b = h(j, c);
    // zrotg_ overwrites its first two arguments, so it works on copies and only the rotation is
    // kept.
    zrotg_(&a, &b, &cosines[c], &sines[c]);
    rotate(g(c), g(j), cosines[c], sines[c]);
    rotate(h(c, c), h(j, c), cosines[c], sines[c]);
    h(j, c) = 0.0;
    // After the rotation |g(j)| is the least-squares residual norm of the preconditioned system at
    // this step.
    s.estimate_norm = modulus(g(j));
    // Only when the norm of x enters the normalisation is the candidate iterate formed at every
    // step; otherwise iterate_norm is multiplied by 0 and 1.0 is a placeholder.
    if (s.weight_px != 0.0) {
      form_candidate(GmresCandidateUse::iterate_norm);
      return;
    }
    s.iterate_norm = 1.0;
    estimate_backward_error();
  }

  // x_current := x + P2 V y, y solving the leading triangle of H against g.
  void form_candidate(GmresCandidateUse use) {
    s.candidate_use = use;
    const std::int64_t j = s.column;
    const std::int64_t ldh = at.h_leading_dimension;
    copy_vector(j, &g(0), block(at.y));
    // Solves the leading j x j upper triangle of H for y in place; rotations have already made H
    // triangular.
    ztrsv_("U", "N", "N", &j, &h(0, 0), &ldh, block(at.y), &unit_stride, 1, 1, 1);
    multiply(nloc(), j, 1.0, basis(0), block(at.y), 0.0, block(at.x_current));
    if (right()) {
      request(gmres_right_preconditioner, at.x_current, at.r0, GmresStage::candidate_right);
      return;
    }
    copy_block(at.x_current, at.r0);
    finish_candidate();
  }

  void finish_candidate() {
    // x_current = x + P2 V y, with the correction held in r0.
    copy_block(at.x, at.x_current);
    add_scaled(nloc(), 1.0, block(at.r0), block(at.x_current));
    switch (s.candidate_use) {
      case GmresCandidateUse::iterate_norm:
        request_dots(at.x_current, at.x_current, at.r0, 1, GmresStage::iterate_norm);
        return;
      case GmresCandidateUse::convergence_test:
        test_residual();
        return;
      case GmresCandidateUse::restart:
        restart_from_candidate();
        return;
    }
  }

  void on_iterate_norm() {
    s.iterate_norm = returned_norm(at.r0);
    estimate_backward_error();
  }

  void estimate_backward_error() {
    // With weight_px = 0 and weight_pb = 2, an estimate of 1e-4 gives a backward error of 5e-5.
    s.arnoldi_backward_error = s.estimate_norm / (s.weight_px * s.iterate_norm + s.weight_pb);
    // An estimate that is not a number would pass no test: stop iterating on it.
    if (std::isnan(s.arnoldi_backward_error)) s.final_test = true;
    if (s.arnoldi_backward_error <= tolerance() || iteration() >= options().max_iterations || s.final_test) {
      // After any test, every later restart recomputes b - A x instead of using the recurrence.
      s.true_residual_at_restart = true;
      // When weight_px is nonzero, x_current was already formed in finish_column.
      if (s.weight_px == 0.0) {
        form_candidate(GmresCandidateUse::convergence_test);
        return;
      }
      test_residual();
      return;
    }
    // The line is written only when iterating on; the test writes its own line.
    write_gmres_iteration_line(iteration(), s.arnoldi_backward_error);
    next_step();
  }

  // --- convergence test on the recomputed residual of x_current --------------------------
  void test_residual() {
    // The product reads r0 and writes w, so x_current stays intact in case it is accepted.
    copy_block(at.x_current, at.r0);
    request(gmres_product, at.r0, at.w, GmresStage::test_product);
  }

  void on_test_product() {
    subtract_from_b(at.w);
    request_dots(at.w, at.w, at.r0, 1, GmresStage::test_residual_norm);
  }

  void on_test_residual_norm() {
    s.true_residual_norm = returned_norm(at.r0);
    if (left()) {
      request(gmres_left_preconditioner, at.w, at.r0, GmresStage::test_left);
      return;
    }
    copy_block(at.w, at.r0);
    on_test_left();
  }

  void on_test_left() { request_dots(at.r0, at.r0, at.w, 1, GmresStage::test_preconditioned_norm); }

  void on_test_preconditioned_norm() {
    s.estimate_norm = returned_norm(at.w);
    // Uses the iterate norm from the Arnoldi step, which is 1.0 whenever weight_px is 0.
    s.true_backward_error = s.estimate_norm / (s.weight_px * s.iterate_norm + s.weight_pb);
    if (!s.silent_test) write_gmres_iteration_line(iteration(), s.arnoldi_backward_error);
    const bool ends = s.true_backward_error <= tolerance() || iteration() >= options().max_iterations ||
                      std::isnan(s.true_backward_error) || s.final_test;
    if (!ends) {
      // The estimate met the tolerance but the recomputed residual did not: iterating goes on.
      next_step();
      return;
    }
    copy_block(at.x_current, at.x);
    if (s.weight_x != 0.0) {
      request_dots(at.x, at.x, at.r0, 1, GmresStage::solution_norm);
      return;
    }
    finish(1.0);
  }

  void on_solution_norm() { finish(returned_norm(at.r0)); }

  void finish(double solution_norm) {
    control.backward_errors.preconditioned = s.true_backward_error;
    control.backward_errors.unpreconditioned = s.true_residual_norm / (s.weight_x * solution_norm + s.weight_b);
    GmresInfo& info = control.info;
    const std::int64_t iterations = iteration();
    // The status follows the preconditioned true backward error; a NaN fails this comparison and
    // reports no convergence.
    if (s.true_backward_error <= tolerance()) {
      info.status = gmres_converged;
      textio::message(" Solution converged!");
    } else {
      // The iteration limit, or a backward error that is not a number.
      warn({{" WARNING GMRES : "}, {"       No convergence after "}, {iterations, " iterations "}});
      if (options().history_channel != 0)
        write_gmres_block(options().history_channel,
                          {{" WARNING GMRES :"}, {"       No convergence after "}, {iterations, " iterations "}});
      info.status = gmres_not_converged;
    }
    info.iterations = iterations;
    if (options().history_channel != 0)
      write_gmres_end_report(options().history_channel, info, control.backward_errors);
    done();
  }

  // --- next step or restart ---------------------------------------------------------------
  void next_step() {
    if (s.column < m()) {
      s.column += 1;
      arnoldi_step();
      return;
    }
    s.restart_count += 1;
    // In every other case x_current is already up to date: formed at each step when weight_px is
    // nonzero, or by the test that just failed.
    if (s.weight_px == 0.0 && s.arnoldi_backward_error > tolerance()) {
      form_candidate(GmresCandidateUse::restart);
      return;
    }
    restart_from_candidate();
  }

  void restart_from_candidate() {
    copy_block(at.x_current, at.x);
    if (s.true_residual_at_restart) {
      // The product reads w, so x is copied there first.
      copy_block(at.x, at.w);
      request(gmres_product, at.w, at.r0, GmresStage::restart_product);
      return;
    }
    // The residual from the recurrence: undo the rotations on (0, ..., 0, g(M)).
    s.beta = modulus(g(m()));
    const double* cosines = rot_cos();
    const Complex* sines = rot_sin();
    for (std::int64_t i = m() - 1; i >= 0; --i) {
      g(i) = 0.0;
      rotate(g(i), g(i + 1), cosines[i], -sines[i]);
    }
    // Uses basis vector M, which finish_column forms only when residual_at_restart is 0.
    multiply(nloc(), m() + 1, 1.0, basis(0), &g(0), 0.0, block(at.w));
    restart_cycle();
  }

  void on_restart_product() {
    // r0 = b - A x, the true residual of the restart's iterate.
    subtract_from_b(at.r0);
    if (left()) {
      request(gmres_left_preconditioner, at.r0, at.w, GmresStage::restart_left);
      return;
    }
    copy_block(at.r0, at.w);
    on_restart_left();
  }

  void on_restart_left() { request_dots(at.w, at.w, at.r0, 1, GmresStage::restart_norm); }

  void on_restart_norm() {
    s.beta = returned_norm(at.r0);
    restart_cycle();
  }

  void restart_cycle() {
    if (s.beta == 0.0) {
      // The restart's iterate leaves no residual: judge it by the test instead of scaling
      // by a zero norm. Its steps were counted and their lines written already.
      s.restart_count -= 1;
      s.final_test = true;
      s.silent_test = true;
      s.true_residual_at_restart = true;
      // x_current equals x here, so the test judges the restart's iterate.
      test_residual();
      return;
    }
    cycle_start();
  }

  void resume() {
    // Each stage continues with the handler that takes the answer to the request it names.
    switch (s.resume_point) {
      case GmresStage::start: return start();
      case GmresStage::rhs_norm: return on_rhs_norm();
      case GmresStage::preconditioned_rhs: return on_preconditioned_rhs();
      case GmresStage::preconditioned_rhs_norm: return on_preconditioned_rhs_norm();
      case GmresStage::initial_product: return on_initial_product();
      case GmresStage::initial_left: return on_initial_left();
      case GmresStage::initial_norm: return on_initial_norm();
      case GmresStage::arnoldi_right: return on_arnoldi_right();
      case GmresStage::arnoldi_product: return on_arnoldi_product();
      case GmresStage::arnoldi_left: return on_arnoldi_left();
      case GmresStage::mgs_dot: return on_mgs_dot();
      case GmresStage::cgs_dots: return on_cgs_dots();
      case GmresStage::column_norm: return on_column_norm();
      case GmresStage::candidate_right: return finish_candidate();
      case GmresStage::iterate_norm: return on_iterate_norm();
      case GmresStage::test_product: return on_test_product();
      case GmresStage::test_residual_norm: return on_test_residual_norm();
      case GmresStage::test_left: return on_test_left();
      case GmresStage::test_preconditioned_norm: return on_test_preconditioned_norm();
      case GmresStage::solution_norm: return on_solution_norm();
      case GmresStage::restart_product: return on_restart_product();
      case GmresStage::restart_left: return on_restart_left();
      case GmresStage::restart_norm: return on_restart_norm();
    }
  }
};

}  // namespace

void advance_gmres_cycle(std::span<Complex> work, const GmresLayout& at, GmresControl& control, GmresState& state) {
  // A fresh Cycle per call; everything it needs to continue later is in state.
  Cycle{work, at, control, state}.resume();
}

}  // namespace orvanta
