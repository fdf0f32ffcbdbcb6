#pragma once
// output_ATM_saved.dat: the acoustic transfer matrices of a run, one block per frequency.
//
//   size record        I12, I12, 10X, comment          nfield, nelem
//   per frequency:
//     frequency record I12, E12.4, 10X, comment        ifreq, freq
//     title record
//     rows of T        4('(',E15.8,',',E15.8,')',1X)   row i starts a new record
//
// A row takes as many records as it needs at four values each; a record with fewer than
// four values keeps the blank and the "(" of the next repetition (34 m + 1 characters).
// The reader takes every value from its fixed columns and ignores the rest of a record.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "solver/common/geometry_types.h"
#include "textio/free_form_reader.h"

namespace orvanta {

inline constexpr const char* atm_file_name = "output_ATM_saved.dat";

// The matrix of one frequency, formed and not yet written.
struct HeldTransferMatrix {
  std::int64_t ifreq = 0;
  double freq = 0.0;
  std::int64_t nfield = 0;
  std::int64_t nelem = 0;
  std::vector<Complex> t;  // nfield x nelem, column-major
};

// The file of the run. The frequency loop owns one for the whole run and hands it to the
// transfer-matrix job of every frequency; the job that forms matrices only writes it, the
// job that applies them only reads it. Destroying it closes the file.
//
// A formed matrix is held here until the results of its frequency are written, and
// written with them: a frequency that stops after its matrix is formed (results that are
// not finite, say) leaves the file as the frequencies before it left it, and a run that
// stops in its first frequency leaves the file of an earlier run untouched.
struct TransferMatrixFile {
  explicit TransferMatrixFile(const std::filesystem::path& project_folder)
      : path(project_folder / atm_file_name) {}

  std::filesystem::path path;
  std::ofstream out;
  std::optional<HeldTransferMatrix> held;
  std::ifstream in;
  std::unique_ptr<textio::FreeFormReader> reader;
};

// One stored frequency block as read back.
struct StoredFrequency {
  std::int64_t ifreq = 0;
  double freq = 0.0;
};

// Writes the held matrix, if any, and lets it go: the file is created (or replaced) with
// its size record at the first write of the run, then the block is appended. The writes
// are buffered and not checked here: the frequency loop checks them with the results.
void atm_file_write_held_block(TransferMatrixFile& file);

// Creates (or replaces) the file and writes the size record; a file that cannot be
// created ends the run naming it.
void atm_file_create(TransferMatrixFile& file, std::int64_t nfield, std::int64_t nelem);
// Appends the block of one frequency; `t` is nfield x nelem, column-major.
void atm_file_append_block(TransferMatrixFile& file, std::int64_t ifreq, double freq, std::span<const Complex> t,
                           std::int64_t nfield, std::int64_t nelem);

// Opens the file and checks its size record against the model; a missing file and a size
// that differs from the model's stop the run.
void atm_file_open_for_reading(TransferMatrixFile& file, std::int64_t nfield, std::int64_t nelem);
// Reads the next block into `t` (nfield x nelem, column-major) and returns its frequency.
// A short file or a record that cannot be read ends the run, naming the file and record.
StoredFrequency atm_file_read_block(TransferMatrixFile& file, std::span<Complex> t, std::int64_t nfield,
                                    std::int64_t nelem);

// One row record of T as written: `values` holds one to four complex numbers.
std::string atm_row_record(std::span<const Complex> values);

}  // namespace orvanta
