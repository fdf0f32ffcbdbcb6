#pragma once
// The entries of the collocation matrix that the hierarchical matrix asks for. It never
// holds the matrix whole: dense blocks, and the rows and columns that the cross
// approximation samples, are all filled by the one routine below from a list of rows and
// a list of columns (element numbers, in tree order).
#include <cstdint>
#include <span>

#include "solver/bem/collocation_entry.h"

namespace orvanta {

struct BlockEntrySource {
  const BoundaryModel& model;
  const BurtonMillerEquation& eq;
  std::span<const SourceTriangle> triangles;   // every element of the model, formed once per solve
  std::span<const std::int64_t> column_types;  // the bc_type each column's entries are combined by
};

// block(r, c) = A(rows[r], columns[c]), column by column (leading dimension rows.size()).
// Called by many threads at once, each with its own block.
void fill_block_entries(const BlockEntrySource& source, std::span<const std::int64_t> rows,
                        std::span<const std::int64_t> columns, std::span<Complex> block);

}  // namespace orvanta
