// The reverse-communication loop of one solve, for callers whose operators are plain
// functions of a vector.
#include "solver/common/lapack.h"
#include "solver/gmres/gmres.h"

namespace orvanta {

namespace {

// The dot products as one conjugate-transposed matrix-vector product on the workspace.
void serve_gmres_dot_products(std::span<Complex> work, std::int64_t nloc, const GmresRequest& request) {
  // `zgemv_` with "C" computes the conjugate transpose of `count` columns of length nloc, starting
  // at `operand`, times the vector at `second_operand`. With beta zero, the old values at `result`
  // are overwritten, not added to.
  const std::int64_t unit_stride = 1;
  const Complex one = 1.0, zero = 0.0;
  zgemv_("C", &nloc, &request.count, &one, work.data() + request.operand, &nloc, work.data() + request.second_operand,
         &unit_stride, &zero, work.data() + request.result, &unit_stride, 1);
}

}  // namespace

// A fresh state on every call makes the driver's first call run its checks. Each request is
// served, and then the driver is called again.
void run_gmres(std::int64_t n, std::int64_t& restart, std::span<Complex> work, GmresControl& control,
               const GmresOperators& operators) {
  GmresState state;
  // The whole vector is local here, so nloc is n and every operand is n values long.
  const auto vector = [&](std::int64_t offset) { return work.subspan(offset, n); };
  const auto apply = [&](const GmresVectorMap& map) {
    const GmresRequest& r = control.gmres_request;
    map(vector(r.operand), vector(r.result));
  };
  for (;;) {
    gmres_solve_revcom(n, n, restart, work, control, state);
    const GmresRequest& r = control.gmres_request;
    // A request whose operator is empty falls to the last branch. The loop then stops mid-solve
    // with the status set to not converged.
    if (r.code == gmres_product && operators.product) {
      apply(operators.product);
    } else if (r.code == gmres_left_preconditioner && operators.left_preconditioner) {
      apply(operators.left_preconditioner);
    } else if (r.code == gmres_right_preconditioner && operators.right_preconditioner) {
      apply(operators.right_preconditioner);
    } else if (r.code == gmres_dot_products) {
      serve_gmres_dot_products(work, n, r);
    } else {
      // When the first-call checks fail, the code is already done, so the error status they wrote
      // is kept.
      if (r.code != gmres_done) control.info.status = gmres_not_converged;
      return;
    }
  }
}

}  // namespace orvanta
