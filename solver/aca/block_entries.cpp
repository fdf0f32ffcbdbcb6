/*
 * Fills a column-major block by building one collocation column object per requested column and
 * asking it for the entry at each requested row.
 */
#include "solver/aca/block_entries.h"

namespace orvanta {

void fill_block_entries(const BlockEntrySource& source, std::span<const std::int64_t> rows,
                        std::span<const std::int64_t> columns, std::span<Complex> block) {
  const std::size_t m = rows.size();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::int64_t j = columns[c];
    const CollocationColumn column(source.model, source.eq, source.triangles[j], j, source.column_types[j]);
    // Column c of the block starts c times the row count into the buffer.
    Complex* out = block.data() + c * m;
    for (std::size_t r = 0; r < m; ++r) out[r] = column.entry(rows[r]);
  }
}

}  // namespace orvanta
