#pragma once
// The hierarchical matrix-vector product y += A x, vectors in tree order. The blocks of
// the partition are dealt out over the threads (largest first), each thread summing into
// a vector of its own; the vectors are added in thread order at the end.
//
// The first product of a solve computes every block and keeps it: the dense blocks in a
// store sized by the storage count, each admissible block at the rank its approximation
// reached (or dense, when its factors would take more room), as long as the words kept
// stay within the factor capacity. Later products read the kept blocks back and compute
// the others afresh.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/aca/block_partition.h"
#include "solver/aca/cross_approximation.h"

namespace orvanta {

// Everything a product reads besides the vectors.
struct HMatrixOperator {
  const ClusterTree& tree;
  const BlockPartition& blocks;
  BlockEntrySource entries;
  std::int64_t rank_limit = 10;  // steps of the cross approximation with evenly spaced rows
  double tolerance = 1e-4;       // eps of its adaptive steps
};

// An admissible block as the first product left it.
struct StoredLowRankBlock {
  std::int64_t rank = 0;    // terms of its approximation (0 when it is dense)
  bool dense = false;       // its factors would have taken more room than its entries
  bool kept = false;        // `words` holds it (else every product computes it afresh)
  std::vector<Complex> words;  // u (m1 x rank) then v (m2 x rank), or the m1 x m2 entries
};

struct HMatrixStores {
  bool filled = false;                     // false: the next product is the first one
  std::vector<Complex> dense_store;        // the dense blocks in partition order, column by column
  std::vector<std::int64_t> dense_offset;  // first word of each dense block
  std::vector<StoredLowRankBlock> low_rank;
  std::int64_t factor_capacity = 0;        // words the admissible blocks may keep
  std::int64_t factor_words = 0;           // words they keep
};

// The blocks in the order the threads take them, and each thread's scratch.
struct HMatrixScratch {
  struct Task {
    bool low_rank = false;
    std::int64_t index = 0;
  };
  std::vector<Task> order;
  struct PerThread {
    CrossApproximation approximation;
    std::vector<Complex> block;
    std::vector<Complex> t;
    std::vector<Complex> y;
  };
  std::vector<PerThread> threads;
};

HMatrixScratch make_hmatrix_scratch(const HMatrixOperator& op);

// The dense store (the dense_count of the storage count, in words) with the offsets of the
// dense blocks, and room for the admissible blocks.
HMatrixStores make_hmatrix_stores(const HMatrixOperator& op, std::int64_t factor_capacity);

// y += A x with the stores (the first call fills them). A block that cannot be allocated
// writes " Insufficient memory. Program stopped." to output.log and the console and stops
// the run, after the parallel region.
void aca_multiply_hmatrix(const HMatrixOperator& op, HMatrixStores& stores, HMatrixScratch& scratch,
                          std::span<const Complex> x, std::span<Complex> y);

// y += A x with every block computed afresh and nothing kept; blocks whose columns of x
// are all zero are passed over.
void aca_multiply_hmatrix_once(const HMatrixOperator& op, HMatrixScratch& scratch, std::span<const Complex> x,
                               std::span<Complex> y);

}  // namespace orvanta
