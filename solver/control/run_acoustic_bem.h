#pragma once

namespace orvanta {

// The whole solver run: project folder from standard input to the end-of-run records.
void run_acoustic_bem();

}  // namespace orvanta
