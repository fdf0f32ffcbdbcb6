#pragma once
// The block partition of the hierarchical matrix: the square block of every leaf cluster
// with itself, and the blocks (cluster, sibling) of every depth, subdivided until a block
// is admissible (low rank) or both its clusters are final (dense). The storage count and
// every product walk this one list, so they never disagree about a block.
#include <cstdint>
#include <vector>

#include "solver/aca/cluster_tree.h"

namespace orvanta {

// Rows are the elements of cluster `rows` (collocation points), columns those of `columns`.
struct MatrixBlock {
  std::int64_t rows = 0;
  std::int64_t columns = 0;
};

struct BlockPartition {
  std::vector<MatrixBlock> dense;     // leaf diagonal blocks in leaf order, then the dense sibling blocks
  std::vector<MatrixBlock> low_rank;  // admissible blocks, in the order the sibling walk meets them
};

// A cluster that is not subdivided further: at most leaf_size elements, or on the deepest level.
bool cluster_final(const ClusterTree& tree, std::int64_t c, std::int64_t leaf_size);

BlockPartition aca_partition_blocks(const ClusterTree& tree, std::int64_t leaf_size);

// Complex words of the dense blocks, and of the factors of every admissible block at rank
// rank_limit ((m1 + m2) rank_limit each).
struct HMatrixStorageCount {
  std::int64_t dense_count = 0;
  std::int64_t lowrank_count = 0;
};

HMatrixStorageCount aca_count_hmatrix_storage(const ClusterTree& tree, const BlockPartition& blocks,
                                              std::int64_t rank_limit);

}  // namespace orvanta
