/*
 * Turns the GMRES driver's messages into lines and sends each one to a channel chosen by number.
 * Warning and error blocks are framed by empty lines. The history header and the end report build
 * every line from fixed-width `format_record` fields, and some lines join two records. The header
 * prints the options and restart as the first-call checks left them.
 */
#include "solver/gmres/gmres_messages.h"

#include <iostream>
#include <string>

#include "textio/format.h"
#include "textio/messages.h"

namespace orvanta {

using textio::format_record;

// Channel 6 goes to the log, 0 to standard error, and every other number, -1 included, to the
// console.
void write_gmres_channel(std::int64_t channel, std::string_view text) {
  if (channel == 6) {
    textio::write_log(text);
  } else if (channel == 0) {
    std::cout.flush();  // keep the order of the two streams on a shared terminal
    std::cerr << text << '\n';
  } else {
    textio::write_console(text);
  }
}

// A free-form line with no items is the empty line; it is built once and used for both framing
// lines.
void write_gmres_block(std::int64_t channel, std::initializer_list<GmresLine> lines) {
  const std::string empty = textio::free_form_line();
  write_gmres_channel(channel, empty);
  for (const GmresLine& line : lines) write_gmres_channel(channel, textio::free_form_line(line));
  write_gmres_channel(channel, empty);
}

// Three blanks, "Iteration", the count right-aligned in four columns, a colon, six blanks, then
// the estimate in exponent form. For example, iteration 1 gives "   Iteration   1:" followed by
// the value.
void write_gmres_iteration_line(std::int64_t iteration, double backward_error_estimate) {
  textio::write_both(format_record("3X,'Iteration',I4,':',6X,D12.4", {iteration, backward_error_estimate}));
}

namespace {

// Any value other than the three named sides falls to the two-sided text. The first-call checks
// have already limited preconditioning to 0..3.
std::string_view preconditioning_text(std::int64_t side) {
  switch (side) {
    case gmres_no_preconditioning: return "No preconditioning";
    case gmres_left_preconditioning: return "Left preconditioning";
    case gmres_right_preconditioning: return "Right preconditioning";
    default: return "Left and right preconditioning";
  }
}

// Modified Gram-Schmidt is the text for its own constant and for any value not listed. An
// out-of-range variant has been reset to it before the header is written.
std::string_view orthogonalisation_text(std::int64_t variant) {
  switch (variant) {
    case gmres_iterated_modified_gram_schmidt: return "Iterative modified Gram-Schmidt";
    case gmres_classical_gram_schmidt: return "Classical Gram-Schmidt";
    case gmres_iterated_classical_gram_schmidt: return "Iterative classical Gram-Schmidt";
    default: return "Modified Gram-Schmidt";
  }
}

// A text in a field as wide as itself.
std::string text_record(std::string_view text) { return format_record("A", {text}); }

}  // namespace

void write_gmres_history_header(std::int64_t n, std::int64_t nloc, std::int64_t restart, const GmresOptions& options,
                                const GmresTolerances& tolerances, std::int64_t required_length) {
  const std::int64_t channel = options.history_channel;
  // A negative error channel is shown as 6, the same replacement the first-call checks make when
  // they write errors.
  const std::int64_t error_channel = options.error_channel < 0 ? 6 : options.error_channel;
  const auto put = [channel](std::string_view line) { write_gmres_channel(channel, line); };

  put(format_record("10X,A39", {"CONVERGENCE HISTORY FOR GMRES"}));
  put(textio::free_form_line());
  put(format_record("A30,I2", {"Errors are displayed in unit: ", error_channel}));
  if (options.warning_channel != 0)
    put(format_record("A32,I2", {"Warnings are displayed in unit: ", options.warning_channel}));
  else
    put(format_record("A27", {"Warnings are not displayed:"}));
  put(format_record("A13,I7", {"Matrix size: ", n}));
  put(format_record("A19,I7", {"Local matrix size: ", nloc}));
  put(format_record("A9,I7", {"Restart: ", restart}));
  put(text_record(preconditioning_text(options.preconditioning)));
  put(text_record(orthogonalisation_text(options.orthogonalisation)));
  put(options.initial_guess == 0 ? format_record("A29", {"Default initial guess x_0 = 0"})
                                 : format_record("A27", {"User supplied initial guess"}));
  put(options.residual_at_restart == 0 ? format_record("A30", {"Recurrence residual at restart"})
                                       : format_record("A33", {"True residual computed at restart"}));
  put(format_record("A30,I5", {"Maximum number of iterations: ", options.max_iterations}));
  put(format_record("A27,E8.2", {"Tolerance for convergence: ", tolerances.tolerance}));
  put(format_record("A53", {"Backward error on the unpreconditioned system Ax = b:"}));
  // Only when both the weight and the constant are zero is ||b|| reported as the normaliser;
  // otherwise the line shows weight * ||x|| + constant with both numbers.
  if (tolerances.x_weight == 0.0 && tolerances.constant == 0.0) {
    put(format_record("A39", {"    the residual is normalised by ||b||"}));
  } else {
    put(format_record("A34", {"    the residual is normalised by "}));
    put(format_record("A8,E8.2", {"        ", tolerances.x_weight}) +
        format_record("A11,E8.2", {" * ||x|| + ", tolerances.constant}));
  }
  // Each record's width is fixed by its A fields, so a long line is built as two records joined
  // with +.
  put(format_record("A22", {"Backward error on the "}) +
      format_record("A41", {"preconditioned system (P1)A(P2)y = (P1)b:"}));
  if (tolerances.preconditioned_x_weight == 0.0 && tolerances.preconditioned_constant == 0.0) {
    put(format_record("A35", {"    the preconditioned residual is"}) +
        format_record("A24", {" normalised by ||(P1)b||"}));
  } else {
    put(format_record("A35", {"    the preconditioned residual is"}) + format_record("A15", {" normalised by "}));
    put(format_record("A8,E8.2,A3", {"        ", tolerances.preconditioned_x_weight, " * "}) +
        format_record("A12,E8.2", {"||(P2)y|| + ", tolerances.preconditioned_constant}));
  }
  // `required_length` is the length for the restart before any lowering to fit the workspace, so
  // it can exceed the array actually passed.
  put(format_record("A31,I7", {"Optimal size for the workspace:", required_length}));
  put(textio::free_form_line());
  put(format_record("A32", {"Convergence history: b.e. on the"}) + format_record("A22", {" preconditioned system"}));
  put(format_record("A11", {" Iteration "}) + format_record("A27", {"  Arnoldi b.e.    True b.e."}));
}

// The channel is given by the caller, not taken from the options. The status is printed in two
// columns.
void write_gmres_end_report(std::int64_t channel, const GmresInfo& info, const GmresBackwardErrors& errors) {
  const auto put = [channel](std::string_view line) { write_gmres_channel(channel, line); };
  put(format_record("A27", {"B.E. on the preconditioned "}) +
      format_record("A10,E8.2", {"system:   ", errors.preconditioned}));
  put(format_record("A29", {"B.E. on the unpreconditioned "}) +
      format_record("A8,E8.2", {"system: ", errors.unpreconditioned}));
  put(format_record("A10,I2", {"info(1) = ", info.status}));
  put(format_record("A32,I5", {"Number of iterations (info(2)): ", info.iterations}));
}

}  // namespace orvanta
