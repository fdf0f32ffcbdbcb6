/*
 * Serves one frequency from stored transfer matrices. Each call reads the next block of
 * output_ATM_saved.dat into a fresh buffer, so the k-th call of the run gets the k-th block. It
 * then checks the block's frequency against the run's, classifies the boundary conditions and
 * computes the field results with the stored matrix.
 */
#include "solver/bem/transfer_matrix/transfer_matrix_apply.h"

#include <new>
#include <string>
#include <vector>

#include "solver/common/written_frequency.h"
#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

// Strips leading blanks only, so right-justified fields compare by their digits. An all-blank text
// becomes empty.
std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

void atm_check_stored_frequency(const StoredFrequency& stored, std::int64_t ifreq, double freq) {
  // Both frequencies pass through the same E12.4 formatting, so values that agree to four mantissa
  // digits compare equal. For example, 1000.0 and 1000.04 both give 0.1000E+04.
  const std::string stored_text = trimmed(textio::format_e(stored.freq, 12, 4));
  const std::string run_text = trimmed(textio::format_e(freq, 12, 4));
  if (stored_text == run_text) return;
  textio::stop_run("  The matrix stored for frequency no. " + std::to_string(stored.ifreq) + ", f = " +
                   stored_text + " (Hz), in output_ATM_saved.dat does not match frequency no. " +
                   std::to_string(ifreq) + " of the run, f = " + run_text + " (Hz). Program stopped!");
}

void atm_retrieve_and_apply(const AtmJob& job, TransferMatrixFile& file) {
  const BoundaryModel& model = job.model;
  // A null reader means this is the first call of the run: the file is opened and its size record
  // checked once.
  if (!file.reader) atm_file_open_for_reading(file, model.nfield, model.nelem);

  std::vector<Complex> t;
  try {
    t.resize(static_cast<std::size_t>(model.nfield) * static_cast<std::size_t>(model.nelem));
  } catch (const std::bad_alloc&) {
    // A failed allocation of the nfield x nelem buffer ends the run, naming the file.
    textio::fail_input(file.path.string(), 0, "no memory for the stored transfer matrix");
  }
  const StoredFrequency stored = atm_file_read_block(file, t, model.nfield, model.nelem);
  textio::write_both("  ATM is for frequency f =" + written_frequency(stored.freq) + " (Hz)");
  atm_check_stored_frequency(stored, job.state.ifreq, job.state.freq);

  const AtmCase atm_case = atm_classify(job);
  textio::message(" Calculating sound pressure at field points using the ATM ...");
  atm_field_results(job, atm_case, t);
  atm_keep_given_boundary_values(job, atm_case);
}

}  // namespace orvanta
