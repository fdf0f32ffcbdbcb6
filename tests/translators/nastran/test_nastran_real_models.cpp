// nastran_translator as a program on bulk data written by other tools: two models translate
// (their triangles cover the plate's area), the free-field ones are refused naming the line.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "translators/translator_test_support.h"

namespace orvanta::translators::nastran {
namespace {

using testing::ProjectFolder;
using testing::run_program;

// Folder of the stored model files; the trailing slash lets a file name be appended directly.
const std::string kData = std::string(ORVANTA_TEST_DATA_DIR) + "/translators/nastran/";

// Copies a stored model under the one name the translator reads, then runs the built executable
// with the folder path as the line its prompt reads. copy_file with default options throws if the
// target already exists, so each call needs a fresh folder.
testing::ProcessResult translate_file(const ProjectFolder& folder, const std::string& name) {
  std::filesystem::copy_file(kData + name, folder.file("Nastran_Model.blk"));
  return run_program(ORVANTA_NASTRAN_TRANSLATOR_EXE, folder.path(), folder.path().string() + "\n");
}

// Counts, node coordinates and triangles read back from a written input.dat.
struct WrittenModel {
  // Both counts come from the counts record of input.dat, elements first; the vectors below end up
  // shorter if the file runs out early.
  long elements = 0;
  long nodes = 0;
  // Coordinates in file order, so node number n sits at index n - 1.
  std::vector<std::array<double, 3>> xyz;
  std::vector<std::array<long, 3>> triangles;

  // Sums half the length of each triangle's cross product. For corners (0,0,0), (1,0,0) and
  // (0,1,0): u = (1,0,0), v = (0,1,0), n = (0,0,1), adding 0.5. A node number outside
  // 1..xyz.size() would index out of range.
  double area() const {
    double sum = 0.0;
    for (const auto& t : triangles) {
      const auto& a = xyz[t[0] - 1];
      const auto& b = xyz[t[1] - 1];
      const auto& c = xyz[t[2] - 1];
      const std::array<double, 3> u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const std::array<double, 3> v = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const double nx = u[1] * v[2] - u[2] * v[1];
      const double ny = u[2] * v[0] - u[0] * v[2];
      const double nz = u[0] * v[1] - u[1] * v[0];
      sum += 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
    }
    return sum;
  }
};

// input.dat writes exponents with D, as in 0.200000000000000D+01, which std::stod does not read;
// with the D turned into E it gives 2.0. A text holding no number makes std::stod throw.
double d_number(std::string text) {
  for (char& c : text) {
    if (c == 'D') c = 'E';
  }
  return std::stod(text);
}

// Reads the counts from the fourth record, skips to the node marker, reads that many node records,
// skips the element header and then reads that many element records.
WrittenModel read_written_model(const std::string& dat) {
  WrittenModel model;
  std::istringstream in(dat);
  std::string line;
  for (int i = 0; i < 4; ++i) std::getline(in, line);
  std::istringstream(line) >> model.elements >> model.nodes;
  // Without the marker the stream runs dry, and both loops below read nothing.
  while (std::getline(in, line) && line != " $ Nodes:") {
  }
  for (long i = 0; i < model.nodes && std::getline(in, line); ++i) {
    std::istringstream record(line);
    long number = 0;
    std::string x, y, z;
    record >> number >> x >> y >> z;
    model.xyz.push_back({d_number(x), d_number(y), d_number(z)});
  }
  // Passes over the " $ Elements and Boundary Conditions:" header record.
  std::getline(in, line);
  for (long e = 0; e < model.elements && std::getline(in, line); ++e) {
    std::istringstream record(line);
    long number = 0;
    std::array<long, 3> t{};
    // Only the element number and its three node numbers are read; the boundary condition after
    // them is left unread.
    record >> number >> t[0] >> t[1] >> t[2];
    model.triangles.push_back(t);
  }
  return model;
}

TEST(NastranRealModels, FemapPlateTranslatesAndCoversItsArea) {
  ProjectFolder folder;
  const auto result = translate_file(folder, "pyNastran_plate_py.dat");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(result.out.ends_with(" Translation from Nastran to BEM is done!\n"));
  const WrittenModel model = read_written_model(folder.read("input.dat"));
  EXPECT_EQ(model.nodes, 231);
  EXPECT_EQ(model.elements, 400);
  // Checked before area(), which walks every listed triangle.
  ASSERT_EQ(model.triangles.size(), 400u);
  EXPECT_NEAR(model.area(), 2.0, 1e-12);
}

TEST(NastranRealModels, LargeFieldGridsWithContinuationsTranslate) {
  ProjectFolder folder;
  const auto result = translate_file(folder, "pyNastran_ogs.bdf");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  const WrittenModel model = read_written_model(folder.read("input.dat"));
  EXPECT_EQ(model.nodes, 33);
  EXPECT_EQ(model.elements, 40);
  // The first GRID* card: id 28 at (0, -50, 0); 20 quadrilaterals on two 50 x 100 faces.
  EXPECT_EQ(model.xyz.front(), (std::array<double, 3>{0.0, -50.0, 0.0}));
  // Cutting a quadrilateral into triangles keeps its area, so the triangles must add up to the two
  // 5000-unit faces.
  EXPECT_NEAR(model.area(), 10000.0, 1e-9);
}

TEST(NastranRealModels, FreeFieldCardsAreRefusedNamingTheLine) {
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"pyNastran_plate.bdf",
       " Free-field card at line 115 of Nastran_Model.blk is not supported: PLOAD4,10,1,3.,,,,THRU,25\n"},
      {"pyNastran_unit_pload4_cquad4_freefield.bdf",
       " Free-field card at line 28 of Nastran_Model.blk is not supported: GRID, 21, 0, 0., 0., 0.\n"},
  };
  for (const Case& c : cases) {
    ProjectFolder folder;
    const auto result = translate_file(folder, c.file);
    // Exit status 1 marks the refusal; the message must close the output and echo the offending
    // record as read.
    EXPECT_EQ(result.status, 1) << c.file;
    EXPECT_TRUE(result.out.ends_with(c.message)) << result.out;
    // A refused model writes neither output file.
    EXPECT_FALSE(folder.exists("input.dat")) << c.file;
    EXPECT_FALSE(folder.exists("input.plt")) << c.file;
  }
}

}  // namespace
}  // namespace orvanta::translators::nastran
