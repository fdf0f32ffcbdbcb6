/*
 * Picks the run's OpenMP team size. settle_thread_count checks the request against the available
 * count, and choose_thread_count applies the result with omp_set_num_threads, stores it in the
 * caller's variable and reports it.
 */
#include "solver/control/thread_count.h"

#include <omp.h>

#include <algorithm>

#include "textio/format.h"
#include "textio/messages.h"

namespace orvanta {

std::int32_t settle_thread_count(std::int32_t requested, std::int32_t available) {
  // For example, 0 requested of 8 gives 4; with 1 available, 1 / 2 = 0 is raised to 1.
  if (requested < 1 || requested > available) return std::max<std::int32_t>(1, available / 2);
  return requested;
}

void choose_thread_count(std::int32_t& nthreads) {
  nthreads = settle_thread_count(nthreads, omp_get_max_threads());
  omp_set_num_threads(nthreads);
  textio::write_both(textio::format_record("1X,A,I12", {" Number of CPU threads to be used   = ",
                                                        static_cast<std::int64_t>(nthreads)}));
}

}  // namespace orvanta
