/*
 * Groups elements by recursive bisection of their centroids, level by level. Each cluster to split
 * has its run of element_perm reordered in place by which side of the plane through its mean,
 * normal to its principal axis, each centroid lies on, and the two parts become its children.
 * Clusters and leaves are numbered in creation order, so each depth is a contiguous range given by
 * level_start. set_geometry then fixes centres and radii from the centroids;
 * aca_cover_element_vertices may widen them before clusters_admissible compares them.
 */
#include "solver/aca/cluster_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <string_view>
#include <utility>

#include "solver/common/lapack.h"
#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// Writes the text and ends the run; noreturn lets callers omit a return after it.
[[noreturn]] void stop_tree(std::string_view text) {
  textio::message(text);
  textio::stop_run();
}

Point3 mean_of(std::span<const Point3> centroid, std::span<const std::int64_t> run) {
  Point3 m{};
  for (const std::int64_t e : run) {
    for (int r = 0; r < 3; ++r) m[r] += centroid[e][r];
  }
  // The run must be non-empty; set_geometry checks the count before calling.
  const double n = static_cast<double>(run.size());
  for (int r = 0; r < 3; ++r) m[r] /= n;
  return m;
}

// The eigenvector of the largest eigenvalue of the scatter matrix about m (ties go to the
// lower column of DGEEV's result), with the sign DGEEV gives it.
Point3 principal_axis(std::span<const Point3> centroid, std::span<const std::int64_t> run, const Point3& m) {
  // c(r, q) sits at r + 3q, the column-major layout DGEEV reads; the scatter matrix is symmetric.
  std::array<double, 9> c{};
  for (const std::int64_t e : run) {
    const Point3 d{centroid[e][0] - m[0], centroid[e][1] - m[1], centroid[e][2] - m[2]};
    for (int q = 0; q < 3; ++q) {
      for (int r = 0; r < 3; ++r) c[r + 3 * q] += d[r] * d[q];
    }
  }
  const std::int64_t n = 3, one = 1, lwork = 50;
  std::array<double, 3> wr{}, wi{};
  std::array<double, 9> vr{};
  std::array<double, 50> work{};
  double vl = 0.0;
  std::int64_t info = 0;
  // Only right eigenvectors are asked for, so vl is a one-entry dummy; the trailing 1s are the
  // lengths of the two job strings.
  dgeev_("N", "V", &n, c.data(), &n, wr.data(), wi.data(), &vl, &one, vr.data(), &n, work.data(), &lwork, &info, 1,
         1);
  // An earlier index wins ties: wr = {2, 2, 1} gives j = 0.
  int j = 2;
  if (wr[0] >= wr[1] && wr[0] >= wr[2]) {
    j = 0;
  } else if (wr[1] >= wr[0] && wr[1] >= wr[2]) {
    j = 1;
  }
  return {vr[3 * j], vr[3 * j + 1], vr[3 * j + 2]};
}

// Moves the elements on the lower side of the plane (d <= 0) to the front of the run,
// keeping their order; the rest (and any d that is not a number) follow. Returns their count.
std::int64_t partition_run(std::span<const Point3> centroid, std::span<std::int64_t> run, const Point3& m,
                           const Point3& v) {
  // w ends the lower part; a swap can reorder the upper part, so only the lower side is sure to
  // keep its order.
  std::size_t w = 0;
  for (std::size_t p = 0; p < run.size(); ++p) {
    const Point3& x = centroid[run[p]];
    const double d = ((x[0] - m[0]) * v[0] + (x[1] - m[1]) * v[1]) + (x[2] - m[2]) * v[2];
    if (d <= 0.0) {
      if (p != w) std::swap(run[p], run[w]);
      ++w;
    }
  }
  return static_cast<std::int64_t>(w);
}

std::int64_t child_code(std::int64_t parent_code, int half) {
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  // Overflow guard for 2h + 1 + half; once a code is no_cluster, every descendant's code is
  // no_cluster too.
  if (parent_code == no_cluster || parent_code > (largest - 1 - half) / 2) return no_cluster;
  return 2 * parent_code + 1 + half;
}

class TreeBuilder {
 public:
  TreeBuilder(std::span<const Point3> centroid, std::int64_t leaf_size, std::int64_t ncellmx, std::int64_t nleafmx)
      : centroid_(centroid), leaf_size_(leaf_size), ncellmx_(ncellmx), nleafmx_(nleafmx) {}

  ClusterTree build() {
    const auto n = static_cast<std::int64_t>(centroid_.size());
    tree_.element_perm.resize(static_cast<std::size_t>(n));
    std::iota(tree_.element_perm.begin(), tree_.element_perm.end(), std::int64_t{0});
    // 102 entries, so level_start[d + 2] can be written for the last scanned depth, 99.
    tree_.level_start.assign(cluster_depth_limit + 2, 0);
    add_cluster(0, n, 0, no_cluster, 0);
    tree_.level_start[1] = 1;
    for (std::int64_t d = 0; d < cluster_depth_limit; ++d) {
      for (std::int64_t c = tree_.level_start[d]; c < tree_.level_start[d + 1]; ++c) {
        const std::int64_t count = tree_.cluster_count[c];
        // A child that holds all of its parent's elements is split again at the next depth, so a
        // chain of single children can run on to depth 100.
        if (count > leaf_size_ || (d <= 1 && count >= 1)) split(c);
      }
      // Children made while scanning depth d are at depth d + 1, so the total at this point is
      // where depth d + 2 starts.
      tree_.level_start[d + 2] = tree_.cluster_total();
    }
    set_geometry();
    return std::move(tree_);
  }

 private:
  void add_cluster(std::int64_t start, std::int64_t count, std::int64_t depth, std::int64_t parent,
                   std::int64_t code) {
    tree_.cluster_start.push_back(start);
    tree_.cluster_count.push_back(count);
    tree_.cluster_depth.push_back(depth);
    tree_.parent.push_back(parent);
    tree_.children.push_back({no_cluster, no_cluster});
    tree_.cluster_code.push_back(code);
  }

  void split(std::int64_t c) {
    const std::int64_t s = tree_.cluster_start[c];
    const std::int64_t n = tree_.cluster_count[c];
    const std::span<std::int64_t> run = std::span<std::int64_t>(tree_.element_perm).subspan(s, n);
    const Point3 m = mean_of(centroid_, run);
    const std::int64_t first = partition_run(centroid_, run, m, principal_axis(centroid_, run, m));
    if (first > 0) add_child(c, 0, s, first);
    if (n - first > 0) add_child(c, 1, s + first, n - first);
  }

  void add_child(std::int64_t c, int half, std::int64_t start, std::int64_t count) {
    const std::int64_t number = tree_.cluster_total();
    // number + 1 is the cluster count once this child is added.
    if (number + 1 > ncellmx_) stop_tree(" ncellmx error");
    const std::int64_t depth = tree_.cluster_depth[c] + 1;
    // Leaves are recorded from depth 2 on, matching the forced splits of depths 0 and 1.
    const bool leaf = depth >= 2 && (count <= leaf_size_ || depth == cluster_depth_limit);
    if (leaf) {
      if (static_cast<std::int64_t>(tree_.leaves.size()) >= nleafmx_) stop_tree(" nleafmx error");
      tree_.leaves.push_back(number);
    }
    add_cluster(start, count, depth, c, child_code(tree_.cluster_code[c], half));
    tree_.children[c][half] = number;
    tree_.nlevels = depth;
  }

  void set_geometry() {
    const std::int64_t total = tree_.cluster_total();
    tree_.centre.resize(static_cast<std::size_t>(total));
    tree_.radius.resize(static_cast<std::size_t>(total));
    for (std::int64_t c = 0; c < total; ++c) {
      // An empty run keeps its centre at the origin and a radius of 0.
      const Point3 m = tree_.cluster_count[c] > 0 ? mean_of(centroid_, tree_.elements(c)) : Point3{};
      double r2 = 0.0;
      for (const std::int64_t e : tree_.elements(c)) {
        const Point3& x = centroid_[e];
        const double d2 = (x[0] - m[0]) * (x[0] - m[0]) + (x[1] - m[1]) * (x[1] - m[1]) + (x[2] - m[2]) * (x[2] - m[2]);
        if (d2 > r2) r2 = d2;
      }
      tree_.centre[c] = m;
      tree_.radius[c] = std::sqrt(r2);
    }
  }

  std::span<const Point3> centroid_;
  std::int64_t leaf_size_;
  std::int64_t ncellmx_;
  std::int64_t nleafmx_;
  ClusterTree tree_;
};

}  // namespace

ClusterTree aca_build_cluster_tree(std::span<const Point3> centroid, std::int64_t leaf_size, std::int64_t ncellmx,
                                   std::int64_t nleafmx) {
  try {
    return TreeBuilder(centroid, leaf_size, ncellmx, nleafmx).build();
  } catch (const std::bad_alloc&) {
    stop_tree(" Error encountered in memory allocation");
  }
}

void aca_cover_element_vertices(ClusterTree& tree, std::span<const SourceTriangle> elements) {
  const std::int64_t total = tree.cluster_total();
#pragma omp parallel for schedule(dynamic, 64)
  for (std::int64_t c = 0; c < total; ++c) {
    const Point3& m = tree.centre[c];
    // Starts from the centroid radius, so the radius never shrinks.
    double r2 = tree.radius[c] * tree.radius[c];
    for (const std::int64_t e : tree.elements(c)) {
      const SourceTriangle& t = elements[static_cast<std::size_t>(e)];
      for (const Point3* v : {&t.p1, &t.p2, &t.p3}) {
        const Point3& x = *v;
        r2 = std::max(r2, (x[0] - m[0]) * (x[0] - m[0]) + (x[1] - m[1]) * (x[1] - m[1]) + (x[2] - m[2]) * (x[2] - m[2]));
      }
    }
    tree.radius[c] = std::sqrt(r2);
  }
}

bool clusters_admissible(const ClusterTree& tree, std::int64_t c1, std::int64_t c2) {
  const Point3& a = tree.centre[c1];
  const Point3& b = tree.centre[c2];
  const double distance =
      std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
  // Touching spheres are not admissible.
  return distance > tree.radius[c1] + tree.radius[c2];
}

}  // namespace orvanta
