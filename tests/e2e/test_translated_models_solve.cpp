// A translated model is a solver project: the same pulsating unit cube written as an ANSYS
// archive and as Nastran bulk data goes through each translator and then through `solver`
// with the high-frequency approximation, and both runs radiate the plane-wave power
// 0.5 rho c |v|^2 S; a real archive written by another tool runs as well. A translated
// plate is told to be open, and a translated box with an internal wall and quadrilaterals
// given twice has all of them named in one refusal and is then warned about.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "support/element_given_twice.h"
#include "translators/translator_test_support.h"

namespace orvanta::translators {
namespace {

using testing::ProjectFolder;
using testing::run_program;

// Unit cube, corners ordered so that every face normal points into the body.
const std::vector<std::array<double, 3>> kCubeCorners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                         {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
const std::vector<std::array<int, 4>> kCubeFaces = {{1, 2, 3, 4}, {5, 8, 7, 6}, {1, 5, 6, 2},
                                                    {4, 3, 7, 8}, {1, 4, 8, 5}, {2, 6, 7, 3}};

// Builds fixed-format bulk data in 8-character fields: a GRID card per corner with id i + 1, a
// CQUAD4 card per face under property 1, and one PLOAD4 card loading every face.
std::string cube_bulk_data() {
  std::string text = "BEGIN BULK\n";
  char line[96];
  for (std::size_t i = 0; i < kCubeCorners.size(); ++i) {
    const auto& p = kCubeCorners[i];
    // The second 8-character field is left blank, and x, y and z follow in one-decimal fields;
    // corner (1, 0, 1) becomes GRID 6.
    std::snprintf(line, sizeof line, "GRID    %-8zu        %-8.1f%-8.1f%-8.1f\n", i + 1, p[0], p[1], p[2]);
    text += line;
  }
  for (std::size_t e = 0; e < kCubeFaces.size(); ++e) {
    const auto& f = kCubeFaces[e];
    std::snprintf(line, sizeof line, "CQUAD4  %-8zu1       %-8d%-8d%-8d%-8d\n", e + 1, f[0], f[1], f[2], f[3]);
    text += line;
  }
  // "0.01" plus 28 blanks fills the first value field and the three after it; THRU 6 then carries
  // the card from element 1 through element 6, so all six faces get 0.01.
  text += "PLOAD4  1       1       0.01" + std::string(28, ' ') + "THRU    6\n";
  return text + "ENDDATA\n";
}

// Builds the same cube as an archive: node block, element block, then two SFE pressure cards per
// element.
std::string cube_archive() {
  std::string text =
      "/PREP7\n"
      "*ELSE\n"
      "NUMOFF,NODE,       8\n"
      "NUMOFF,ELEM,       6\n"
      "ET,       1,181\n"
      "NBLOCK,6,SOLID,       8,       8\n"
      "(3i8,6e16.9)\n";
  char line[160];
  for (std::size_t i = 0; i < kCubeCorners.size(); ++i) {
    const auto& p = kCubeCorners[i];
    // Each node row is three 8-wide integers (id, 0, 0) and three 16-wide E fields, a prefix of
    // the (3i8,6e16.9) format declared above.
    std::snprintf(line, sizeof line, "%8zu%8d%8d%16.9E%16.9E%16.9E\n", i + 1, 0, 0, p[0], p[1], p[2]);
    text += line;
  }
  // This line ends the node block and opens the element block with its (19i8) row format.
  text += "N,R5.3,LOC,     -1,\nEBLOCK,19,SOLID,       6\n(19i8)\n";
  for (std::size_t e = 0; e < kCubeFaces.size(); ++e) {
    const auto& f = kCubeFaces[e];
    // The ninth field gives four nodes and the eleventh the element id e + 1; the four corner ids
    // of the face follow.
    std::snprintf(line, sizeof line, "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8zu%8d%8d%8d%8d\n", 1, 1, 1, 1, 0, 0, 0, 0, 4, 0,
                  e + 1, f[0], f[1], f[2], f[3]);
    text += line;
  }
  // The -1 row ends the element block.
  text += "      -1\n";
  for (std::size_t e = 0; e < kCubeFaces.size(); ++e) {
    // Key 1 carries 0.01 at all four corners of the element, and the key 2 card below carries
    // zeros.
    std::snprintf(line, sizeof line, "SFE,%8zu,   1,PRES, 1,R5.0\n", e + 1);
    text += line;
    text += "  1.00000000E-02  1.00000000E-02  1.00000000E-02  1.00000000E-02\n";
    std::snprintf(line, sizeof line, "SFE,%8zu,   1,PRES, 2,R5.0\n", e + 1);
    text += line;
    text += "  0.00000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00\n";
  }
  return text + "FINISH\n";
}

// Switches the written project to the high-frequency solver and gives it an input.fmm.
void prepare_hfbem_run(const ProjectFolder& folder) {
  // The translator writes the job on the second line; column 16 holds the 1 of "Complete      1",
  // which becomes 4, the high-frequency approximation.
  std::string dat = folder.read("input.dat");
  const auto job_line = dat.find('\n') + 1;
  // A changed layout fails here rather than letting column 16 overwrite some other field.
  ASSERT_EQ(dat.substr(job_line, 17), "  Complete      1");
  dat[job_line + 16] = '4';
  folder.write("input.dat", dat);
  folder.write("input.fmm",
               " FMM parameters\n"
               " 100 5 10 1.d-6 100000000 200\n"
               " 100000 50000 20 0 10\n");
}

// Both programs read the project folder from standard input, so its path and a newline are typed
// to each of them.
testing::ProcessResult translate_and_solve(const ProjectFolder& folder, const std::string& translator) {
  const std::string typed = folder.path().string() + "\n";
  const auto translated = run_program(translator, folder.path(), typed);
  // EXPECT rather than ASSERT: the solver still runs, and both outputs reach the failure message.
  EXPECT_EQ(translated.status, 0) << translated.out << translated.err;
  prepare_hfbem_run(folder);
  return run_program(ORVANTA_SOLVER_EXE, folder.path(), typed);
}

// A model file of the translators' test data (`data_file` below its folder), copied into
// `folder` as `model_file`, translated and solved.
testing::ProcessResult translate_and_solve_test_data(const ProjectFolder& folder, const std::string& data_file,
                                                     const std::string& model_file, const std::string& translator) {
  // With the default options copy_file throws if the target exists, so each folder takes only one
  // copy of `model_file`.
  std::filesystem::copy_file(std::string(ORVANTA_TEST_DATA_DIR) + "/translators/" + data_file,
                             folder.file(model_file));
  return translate_and_solve(folder, translator);
}

// The power traced: 0.5 * 1.29 * 343 = 221.2; times 1e-4 gives 0.02212, and times the 6 faces
// gives 0.1327.
TEST(TranslatedModelSolve, PulsatingCubeFromBothTranslatorsRadiatesThePlaneWavePower) {
  // 0.5 * 1.29 * 343 * 0.01^2 * 6 m^2
  const std::string power = "Sound power (W) radiated by structure          =  0.1327D+00 (watts)";
  struct Case {
    const char* translator;
    const char* model_file;
    std::string model;
  };
  const Case cases[] = {{ORVANTA_ANSYS_TRANSLATOR_EXE, "ANSYS_Model.cdb", cube_archive()},
                        {ORVANTA_NASTRAN_TRANSLATOR_EXE, "Nastran_Model.blk", cube_bulk_data()}};
  for (const Case& c : cases) {
    // A fresh folder per case, so the output files checked below can only come from that case's
    // run.
    ProjectFolder folder;
    folder.write(c.model_file, c.model);
    const auto solved = translate_and_solve(folder, c.translator);
    EXPECT_EQ(solved.status, 0) << c.model_file << "\n" << solved.out << solved.err;
    EXPECT_NE(solved.out.find(power), std::string::npos) << c.model_file << "\n" << solved.out;
    EXPECT_NE(solved.out.find("Program ended normally"), std::string::npos) << c.model_file;
    for (const char* name : {"output_result.dat", "output_tecplot.plt", "output.log"}) {
      EXPECT_TRUE(folder.exists(name)) << c.model_file << ": " << name;
    }
  }
}

TEST(TranslatedModelSolve, FieldMeshReachesTheSolver) {
  // Four grids at z = 3 spanning x and y from -1 to 2, and one quadrilateral on them under
  // property 2, which the cube's PLOAD4 (THRU 6) does not reach.
  std::string model = cube_bulk_data();
  const std::string field_mesh =
      "GRID    9               -1.0    -1.0    3.0\n"
      "GRID    10              2.0     -1.0    3.0\n"
      "GRID    11              2.0     2.0     3.0\n"
      "GRID    12              -1.0    2.0     3.0\n"
      "CQUAD4  7       2       9       10      11      12\n";
  // Inserted before ENDDATA so the cards stay inside the bulk section.
  model.insert(model.find("ENDDATA"), field_mesh);
  ProjectFolder folder;
  folder.write("Nastran_Model.blk", model);
  const auto solved = translate_and_solve(folder, ORVANTA_NASTRAN_TRANSLATOR_EXE);
  // The counts are checked before the status, so a failed run still shows what reached the solver.
  EXPECT_NE(solved.out.find("Number of field points             =            4"), std::string::npos) << solved.out;
  EXPECT_NE(solved.out.find("Number of field cells              =            1"), std::string::npos) << solved.out;
  EXPECT_EQ(solved.status, 0) << solved.out << solved.err;
  EXPECT_NE(solved.out.find("Program ended normally"), std::string::npos);
}

TEST(TranslatedModelSolve, RealHyperMeshArchiveRuns) {
  ProjectFolder folder;
  const auto solved = translate_and_solve_test_data(folder, "ansys/mapdl-archive_hypermesh.cdb", "ANSYS_Model.cdb",
                                                    ORVANTA_ANSYS_TRANSLATOR_EXE);
  EXPECT_EQ(solved.status, 0) << solved.out << solved.err;
  EXPECT_NE(solved.out.find("Number of boundary elements (DOFs) =          160"), std::string::npos) << solved.out;
  EXPECT_TRUE(folder.exists("output_result.dat"));
}

TEST(TranslatedModelSolve, TranslatedPlateIsAnOpenBoundary) {
  ProjectFolder folder;
  const auto solved = translate_and_solve_test_data(folder, "nastran/pyNastran_plate_py.dat", "Nastran_Model.blk",
                                                    ORVANTA_NASTRAN_TRANSLATOR_EXE);
  EXPECT_EQ(solved.status, 0) << solved.out << solved.err;
  // 20 x 10 quadrilaterals: 60 edges round the rim.
  EXPECT_NE(solved.out.find("  Open boundary: 60 edges belong to one element only (free edges), the first of them on "
                            "element 1; see Open surfaces in README.md.\n"),
            std::string::npos)
      << solved.out;
  // No rim edge of a plate is shared by three elements, so the non-surface warning must not
  // appear.
  EXPECT_EQ(solved.out.find("not a surface"), std::string::npos) << solved.out;
}

// The box [0, 2] x [0, 1] x [0, 1] in eleven unit quadrilaterals, the last the internal
// wall x = 1, and the cards of `repeated` again under the ids 12, 13, ...
std::string partitioned_box_bulk_data(const std::vector<int>& repeated) {
  // Grid ids of a 3 x 2 x 2 lattice run from 1 to 12; corner (2, 1, 1) is 1 + 2 + 3 + 6 = 12.
  const auto grid_id = [](int x, int y, int z) { return 1 + x + 3 * y + 6 * z; };
  std::string text = "BEGIN BULK\n";
  char line[96];
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        std::snprintf(line, sizeof line, "GRID    %-8d        %-8.1f%-8.1f%-8.1f\n", grid_id(x, y, z), double(x),
                      double(y), double(z));
        text += line;
      }
  // Cards 1 and 2 are the end walls x = 0 and x = 2.
  std::vector<std::array<int, 4>> quads = {
      {grid_id(0, 0, 0), grid_id(0, 1, 0), grid_id(0, 1, 1), grid_id(0, 0, 1)},
      {grid_id(2, 0, 0), grid_id(2, 1, 0), grid_id(2, 1, 1), grid_id(2, 0, 1)}};
  // Cards 3 to 6 lie in the planes y = 0 and y = 1, one per unit cell along x.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      quads.push_back({grid_id(x, y, 0), grid_id(x + 1, y, 0), grid_id(x + 1, y, 1), grid_id(x, y, 1)});
  // Cards 7 to 10 lie in the planes z = 0 and z = 1.
  for (int z = 0; z < 2; ++z)
    for (int x = 0; x < 2; ++x)
      quads.push_back({grid_id(x, 0, z), grid_id(x + 1, 0, z), grid_id(x + 1, 1, z), grid_id(x, 1, z)});
  // Card 11, the wall x = 1, shares each of its 4 edges with two outer faces; edge
  // (1,0,0)-(1,1,0), for example, joins cards 7 and 8 as well.
  quads.push_back({grid_id(1, 0, 0), grid_id(1, 1, 0), grid_id(1, 1, 1), grid_id(1, 0, 1)});
  // Card numbers are 1-based, and the copies are appended in the order given.
  for (const int card : repeated) quads.push_back(quads[card - 1]);
  for (std::size_t e = 0; e < quads.size(); ++e) {
    const auto& q = quads[e];
    std::snprintf(line, sizeof line, "CQUAD4  %-8zu1       %-8d%-8d%-8d%-8d\n", e + 1, q[0], q[1], q[2], q[3]);
    text += line;
  }
  // The load runs through every card, the copies and the wall included.
  text += "PLOAD4  1       1       0.01" + std::string(28, ' ') + "THRU    " + std::to_string(quads.size()) + "\n";
  return text + "ENDDATA\n";
}

TEST(TranslatedModelSolve, TranslatedPartitionedBoxIsNamedAndWarnedAbout) {
  ProjectFolder folder;
  // Cards 1 and 5 again: their triangles 1, 2 and 9, 10 again as 23 to 26.
  folder.write("Nastran_Model.blk", partitioned_box_bulk_data({1, 5}));
  // Card n splits into triangles 2n - 1 and 2n, so copies 12 and 13 give triangles 23 to 26.
  const auto refused = translate_and_solve(folder, ORVANTA_NASTRAN_TRANSLATOR_EXE);
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.out.ends_with(test::given_twice_refusal({{23, 1}, {24, 2}, {25, 9}, {26, 10}}) + "\n"))
      << refused.out;

  // The same folder is translated again without copies, so the box is left with only the internal
  // wall to warn about.
  folder.write("Nastran_Model.blk", partitioned_box_bulk_data({}));
  const auto solved = translate_and_solve(folder, ORVANTA_NASTRAN_TRANSLATOR_EXE);
  EXPECT_EQ(solved.status, 0) << solved.out << solved.err;
  // The warning must reach both standard output and output.log.
  for (const std::string& text : {solved.out, folder.read("output.log")}) {
    EXPECT_NE(text.find("  Warning: The boundary is not a surface: 4 edges are shared by three or more elements "
                        "(internal walls, T-joints), on elements "),
              std::string::npos)
        << text;
    // Every edge of the box lies on at least two elements, so no open-boundary message may appear.
    EXPECT_EQ(text.find("Open boundary"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace orvanta::translators
