/*
 * Builds the dense and low-rank block lists. Every leaf's diagonal block goes in first. Then each
 * cluster is paired with its sibling, and PartitionWalk recurses through children until a pair is
 * admissible or both sides are final. The walk appends to the BlockPartition it is given, so the
 * order of blocks follows its depth-first recursion.
 */
#include "solver/aca/block_partition.h"

namespace orvanta {
namespace {

class PartitionWalk {
 public:
  PartitionWalk(const ClusterTree& tree, std::int64_t leaf_size, BlockPartition& blocks)
      : tree_(tree), leaf_size_(leaf_size), blocks_(blocks) {}

  // Both clusters of the pair on depths whose children the walk may descend to.
  void visit(std::int64_t c1, std::int64_t c2) {
    if (clusters_admissible(tree_, c1, c2)) {
      blocks_.low_rank.push_back({c1, c2});
      return;
    }
    const bool final1 = cluster_final(tree_, c1, leaf_size_);
    const bool final2 = cluster_final(tree_, c2, leaf_size_);
    if (final1 && final2) {
      blocks_.dense.push_back({c1, c2});
    } else if (final1) {
      for (const std::int64_t b : tree_.children[c2])
        if (b != no_cluster) visit(c1, b);
    } else if (final2) {
      for (const std::int64_t a : tree_.children[c1])
        if (a != no_cluster) visit(a, c2);
    } else {
      for (const std::int64_t a : tree_.children[c1]) {
        if (a == no_cluster) continue;
        for (const std::int64_t b : tree_.children[c2])
          if (b != no_cluster) visit(a, b);
      }
    }
  }

 private:
  const ClusterTree& tree_;
  std::int64_t leaf_size_;
  BlockPartition& blocks_;
};

}  // namespace

bool cluster_final(const ClusterTree& tree, std::int64_t c, std::int64_t leaf_size) {
  return tree.cluster_count[c] <= leaf_size || tree.cluster_depth[c] == tree.nlevels;
}

BlockPartition aca_partition_blocks(const ClusterTree& tree, std::int64_t leaf_size) {
  BlockPartition blocks;
  for (const std::int64_t leaf : tree.leaves) blocks.dense.push_back({leaf, leaf});
  PartitionWalk walk(tree, leaf_size, blocks);
  // Depth 0 is skipped because the root has no sibling. Each pair is visited from both children,
  // giving the block (h, s) and the block (s, h).
  for (std::int64_t d = 1; d <= tree.nlevels; ++d) {
    for (std::int64_t h = tree.level_start[d]; h < tree.level_start[d + 1]; ++h) {
      const std::int64_t sibling = tree.sibling(h);
      if (sibling != no_cluster) walk.visit(h, sibling);
    }
  }
  return blocks;
}

HMatrixStorageCount aca_count_hmatrix_storage(const ClusterTree& tree, const BlockPartition& blocks,
                                              std::int64_t rank_limit) {
  HMatrixStorageCount count;
  for (const MatrixBlock& b : blocks.dense) count.dense_count += tree.cluster_count[b.rows] * tree.cluster_count[b.columns];
  for (const MatrixBlock& b : blocks.low_rank)
    count.lowrank_count += (tree.cluster_count[b.rows] + tree.cluster_count[b.columns]) * rank_limit;
  return count;
}

}  // namespace orvanta
