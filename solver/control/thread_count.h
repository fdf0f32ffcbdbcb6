#pragma once
// The number of threads of every parallel region of the run.
#include <cstdint>

namespace orvanta {

// The team size for a requested count: the request when it lies in 1 .. available,
// otherwise half of what is available (at least 1).
std::int32_t settle_thread_count(std::int32_t requested, std::int32_t available);

// Settles `nthreads` against omp_get_max_threads(), sets it for the run and writes the
// thread record to the console and output.log.
void choose_thread_count(std::int32_t& nthreads);

}  // namespace orvanta
