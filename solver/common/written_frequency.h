#pragma once
// A frequency as the run writes it (D11.4, "0.5000D+02"): in the header of each frequency,
// in the input.jbc message, in the stops that name a frequency, in the stored transfer
// matrix's message, and so in the saved result tables, whose frequencies the field-only job
// compares with its own.
#include <string>

#include "textio/format.h"

namespace orvanta {

inline std::string written_frequency(double freq) { return textio::format_e(freq, 11, 4, 'D'); }

}  // namespace orvanta
