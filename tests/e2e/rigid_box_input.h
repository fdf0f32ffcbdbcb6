#pragma once
// The input.dat of a rigid closed box (a graded mesh of mesh_fixtures/graded_box.h) under a
// plane wave of amplitude 1 from (0.3, 0.2, -1), in the Burton-Miller form with the 6-point
// rules, one frequency.
#include <string>

#include "e2e/solver_run_fixture.h"
#include "mesh_fixtures/graded_box.h"

namespace orvanta::e2e {

inline std::string rigid_box_input(const std::string& title, const test::GradedBox& box, int solver_type,
                                   const std::string& frequency) {
  const test::TriangleMesh mesh = test::make_graded_box(box);
  std::string text = title + "\nComplete " + std::to_string(solver_type) + " 2\nFull 0 0.d0\n" +
                     std::to_string(mesh.triangles.size()) + " " + std::to_string(mesh.nodes.size()) +
                     " 0 0 1\n1 0\n(1.0, 0.0) 0.3 0.2 -1.0\n0 0\n343.0 1.21 2.d-5 1.d-12 0.0\n" + frequency + " " +
                     frequency + " 1 0 0\n1 3 3 0 One\n" + node_records(mesh) + "$ Elements and Boundary Conditions:\n";
  for (std::size_t e = 0; e < mesh.triangles.size(); ++e) text += element_record(mesh, e, "2 (0.0, 0.0)") + "\n";
  return text + "$ End of the File\n";
}

}  // namespace orvanta::e2e
