#pragma once
// The texts of the GMRES driver: the channel writer, warning and error blocks, the
// iteration line, the settings header and the end report of the history channel.
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "solver/gmres/gmres.h"
#include "textio/format.h"

namespace orvanta {

// Channel -1 is the console, 6 output.log, 0 standard error; any other number has no
// file of its own here and goes to the console.
void write_gmres_channel(std::int64_t channel, std::string_view text);

// The items of one free-form line (one blank, then the items: a text keeps its own
// leading blanks after that one).
using GmresLine = std::initializer_list<textio::FreeFormValue>;

// An empty line, the lines, an empty line.
void write_gmres_block(std::int64_t channel, std::initializer_list<GmresLine> lines);

// The per-iteration record, on the console and in output.log.
void write_gmres_iteration_line(std::int64_t iteration, double backward_error_estimate);

// The settings header, after the first-call checks have passed and settled M and the options.
void write_gmres_history_header(std::int64_t n, std::int64_t nloc, std::int64_t restart, const GmresOptions& options,
                                const GmresTolerances& tolerances, std::int64_t required_length);

// The backward errors and the status at the end of a solve.
void write_gmres_end_report(std::int64_t channel, const GmresInfo& info, const GmresBackwardErrors& errors);

}  // namespace orvanta
