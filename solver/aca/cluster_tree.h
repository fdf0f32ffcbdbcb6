#pragma once
// The cluster tree of the ACA solve: the elements grouped by repeated bisection of their
// centroids, each cluster cut by the plane through its mean perpendicular to its
// principal axis. The tree fixes the order in which the hierarchical matrix and the GMRES
// iteration see the elements (tree order), the leaf clusters, and the sibling pairs the
// block partition grows from. Everything is 0-based.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "solver/bem/element_integrals.h"
#include "solver/common/geometry_types.h"

namespace orvanta {

// Depths 0 .. 100 are built; clusters of depth 100 are never split.
inline constexpr std::int64_t cluster_depth_limit = 100;
inline constexpr std::int64_t no_cluster = -1;

struct ClusterTree {
  std::vector<std::int64_t> element_perm;  // tree position -> element
  // Depth d holds the clusters level_start[d] .. level_start[d + 1] - 1 (depths 0 .. 100,
  // one entry more at the end; entries past the deepest level equal the cluster count).
  std::vector<std::int64_t> level_start;
  // Per cluster, numbered in order of creation (level by level; the root is 0):
  std::vector<std::int64_t> cluster_start;  // first tree position of its run
  std::vector<std::int64_t> cluster_count;  // number of elements, at least 1
  std::vector<std::int64_t> cluster_depth;
  std::vector<std::int64_t> parent;                    // no_cluster for the root
  std::vector<std::array<std::int64_t, 2>> children;   // first and second half, no_cluster when missing
  // Heap code: root 0, children of code h get 2h + 1 and 2h + 2. Only a label: navigation
  // uses parent and children, and a cluster deeper than the codes can count (a long chain
  // of single children) gets no_cluster.
  std::vector<std::int64_t> cluster_code;
  std::vector<Point3> centre;   // mean of its centroids
  // Largest distance from the centre to one of its centroids, or, once
  // aca_cover_element_vertices has run, to one of its elements' vertices.
  std::vector<double> radius;
  std::vector<std::int64_t> leaves;  // leaf clusters in order of creation
  std::int64_t nlevels = 0;          // depth of the deepest clusters

  std::int64_t cluster_total() const { return static_cast<std::int64_t>(cluster_count.size()); }
  // The other child of the cluster's parent, or no_cluster.
  std::int64_t sibling(std::int64_t c) const {
    if (parent[c] == no_cluster) return no_cluster;
    const auto& pair = children[parent[c]];
    return pair[0] == c ? pair[1] : pair[0];
  }
  std::span<const std::int64_t> elements(std::int64_t c) const {
    return std::span<const std::int64_t>(element_perm).subspan(cluster_start[c], cluster_count[c]);
  }
};

// Builds the tree of the centroids. Clusters of more than leaf_size elements are split,
// and those of depth 0 and 1 always (so every model has at least two levels of splits).
// More than ncellmx clusters or nleafmx leaves writes " ncellmx error" or " nleafmx
// error" to the console and output.log and stops the run.
ClusterTree aca_build_cluster_tree(std::span<const Point3> centroid, std::int64_t leaf_size, std::int64_t ncellmx,
                                   std::int64_t nleafmx);

// Widens every radius to the farthest vertex of the cluster's elements (`elements` in
// element order). An element reaches out of its centroid by up to its own size; a block of
// large elements next to small ones, admitted by the centroids alone, would hold entries
// between elements that nearly touch, which a low-rank block represents poorly.
void aca_cover_element_vertices(ClusterTree& tree, std::span<const SourceTriangle> elements);

// Two clusters far enough apart for a low-rank block: the distance of their centres
// strictly greater than the sum of their radii (not a number: not admissible).
bool clusters_admissible(const ClusterTree& tree, std::int64_t c1, std::int64_t c2);

}  // namespace orvanta
