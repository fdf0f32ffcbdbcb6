// The transfer-matrix jobs: the boundary matrices against the collocation matrix, the
// formed field pressures against the dense solve with direct field evaluation, the
// pulsating sphere, the round trip through output_ATM_saved.dat, and every stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "support/relative_difference.h"
#include "solver/bem/conventional_solve.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/field_points.h"
#include "solver/bem/quadrature.h"
#include "solver/bem/transfer_matrix/transfer_matrix_algebra.h"
#include "solver/bem/transfer_matrix/transfer_matrix_apply.h"
#include "solver/bem/transfer_matrix/transfer_matrix_blocks.h"
#include "solver/bem/transfer_matrix/transfer_matrix_form.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// Every problem shares these: a unit sphere, so ka = 1 gives k = 1, and the sound speed and
// density that also scale the given velocities and the closed form below.
constexpr double radius = 1.0;
constexpr double cspeed = 340.0;
constexpr double rou = 1.2;

// A sphere (centred at `centre`) with field points around it; ka = 1 by default.
struct AtmProblem {
  BoundaryModel model;
  RunParameters run;
  IncidentSources sources;
  FrequencyState state;

  // With ka = 1, omega = 1 * 340 / 1 = 340 rad/s and freq = 340 / (2 pi), about 54.11 Hz, which
  // the log and stop messages below print as 0.5411. The half space carries RHCoef 0.7, the full
  // space 0.
  AtmProblem(int level, Point3 centre, bool half, bool hbie, double ka = 1.0) {
    model = make_boundary_model(make_icosphere(radius, level, centre));
    // Six field points, each 2 to 5 radii from the centre along a normalised direction, so none
    // lies on or inside the sphere; nfield is set to match their count.
    const Point3 directions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0.5, 0.2}, {0.3, -1, 0.6}, {0.2, 0.4, -1}};
    const double distances[] = {2.0, 3.0, 4.0, 2.5, 5.0, 3.5};
    for (int i = 0; i < 6; ++i) {
      const Point3& d = directions[i];
      const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      model.field_xyz.push_back({centre[0] + distances[i] * d[0] / len, centre[1] + distances[i] * d[1] / len,
                                 centre[2] + distances[i] * d[2] / len});
    }
    model.nfield = 6;
    run.job_type = job_form_atm;
    run.solver_type = solver_cbem;
    run.problem_space = half ? half_space : full_space;
    run.SymPlane = 3;
    run.RHCoef = half ? 0.7 : 0.0;
    run.cspeed = cspeed;
    run.rou = rou;
    run.HBIE = hbie ? 1 : 2;
    state.ifreq = 1;
    state.omega = ka * cspeed / radius;
    state.freq = state.omega / (2.0 * std::numbers::pi);
    state.k = Complex(state.omega / cspeed, 0.0);
    state.cbie_weight = 1.0;
    // With the hypersingular equation the coupling is -2i times the box size over the square root
    // of the element count; without it the coupling is zero.
    state.hbie_coupling = hbie ? Complex(0.0, -2.0 * model.box_size / std::sqrt(double(model.nelem))) : Complex{};
  }

  // Every element of one type; the values vary over the surface (scaled as the loop does).
  void set_boundary(std::int64_t type, bool zero) {
    // Values vary over the surface as 1 + 0.5 x + 0.3 i z at each centroid, so a mix-up in element
    // order shows; zero gives the all-zero data of a scattering problem. Velocity values are
    // multiplied by i omega rou, so they must be set again whenever omega changes.
    for (std::int64_t e = 0; e < model.nelem; ++e) {
      model.bc_type[e] = type;
      const Point3& c = model.centroid[e];
      const Complex value = zero ? Complex{} : Complex(1.0 + 0.5 * c[0], 0.3 * c[2]);
      model.bc_value[e] = type == bc_velocity ? Complex(0.0, state.omega * rou) * value : value;
    }
  }

  // One oblique plane wave of unit amplitude; the direction (0.6, 0, -0.8) already has unit
  // length.
  void add_plane_wave() {
    sources.nplane = 1;
    sources.plane_amplitude = {Complex(1.0, 0.0)};
    sources.plane_direction = {{0.6, 0.0, -0.8}};
  }
};

// One ATM job's outputs.
struct JobOutput {
  std::vector<Complex> solution;
  FieldResults field;
  std::vector<Complex> bc_value;
};

enum class Job { form, apply };

// The problem is taken by value, so whatever the job does to bc_value stays in this copy, which is
// returned for inspection. The solution starts at 9 + 9i, so any entry the job leaves unwritten
// stands out. A form job also writes the block it holds, so a later apply job on the same folder
// can read it.
JobOutput run_job(AtmProblem problem, Job job, TransferMatrixFile& file) {
  JobOutput out;
  out.solution.assign(problem.model.nelem, Complex(9.0, 9.0));
  out.field.reset(problem.model.nfield, 1);
  const AtmJob atm{problem.run, problem.model, problem.sources, problem.state, {}, out.solution, out.field};
  if (job == Job::form) {
    atm_compute_and_store(atm, file);
    // As the frequency loop does once the results of the frequency have passed their checks.
    atm_file_write_held_block(file);
  } else {
    atm_retrieve_and_apply(atm, file);
  }
  out.bc_value = problem.model.bc_value;
  return out;
}

// The complete job on the same model: dense solve, exchange, direct field evaluation.
FieldResults complete_job(AtmProblem problem) {
  BoundaryModel& model = problem.model;
  std::vector<Complex> solution(model.nelem);
  // After the dense solve, pressure-given elements hold their solved value in solution; the swap
  // puts the given pressure there and the solved value in bc_value, so each vector holds the same
  // quantity on every element before the direct evaluation.
  cbem_solve(model, problem.run, problem.sources, problem.state, solution);
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    if (model.bc_type[e] == bc_pressure) std::swap(solution[e], model.bc_value[e]);
  }
  FieldResults field(model.nfield, 1);
  evaluate_field_points_direct(model, problem.run, problem.sources, problem.state,
                               BoundarySolution{solution, model.bc_value}, {}, field);
  return field;
}

class TransferMatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The triangle rule is global state, so each test sets the six-point rule again before any
    // integral is taken.
    set_triangle_rule(8);
    // The folder name joins the process id and the test name, so concurrent test runs do not share
    // an output_ATM_saved.dat; leftovers from an earlier run are removed first.
    folder_ = fs::temp_directory_path() /
              ("orvanta_atm_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// In both full and half space, dp must equal the collocation matrix built with every element
// velocity-given, and dq the negated matrix built with every element pressure-given.
TEST_F(TransferMatrixTest, BoundaryMatricesAreTheCollocationColumnsOfBothTypes) {
  for (bool half : {false, true}) {
    AtmProblem problem(1, half ? Point3{0.2, -0.1, 1.6} : Point3{0.0, 0.0, 0.0}, half, true);
    const std::int64_t n = problem.model.nelem;
    const BurtonMillerEquation eq = make_burton_miller_equation(problem.run, problem.state);
    std::vector<Complex> dp(n * n), dq(n * n);
    atm_fill_boundary_matrices(problem.model, eq, dp, dq);
    for (std::int64_t type : {bc_velocity, bc_pressure}) {
      problem.set_boundary(type, false);
      std::vector<Complex> a(n * n);
      cbem_fill_matrix(problem.model, eq, a);
      const std::vector<Complex>& d = type == bc_velocity ? dp : dq;
      const double sign = type == bc_velocity ? 1.0 : -1.0;
      double worst = 0.0;
      for (std::int64_t i = 0; i < n * n; ++i) worst = std::max(worst, std::abs(d[i] - sign * a[i]));
      EXPECT_LT(worst, 1e-14) << "half " << half << " type " << type;
    }
  }
}

// Job 3 against the complete job with the same rule for boundary and field, then job 4 on
// the stored file against job 3, in each case of boundary conditions.
TEST_F(TransferMatrixTest, FormedAndAppliedFieldsEqualTheCompleteJob) {
  struct Case {
    const char* name;
    std::int64_t type;
    bool scattering;
    bool half;
    bool hbie;
  };
  const Case cases[] = {
      {"radiation, velocity given", bc_velocity, false, false, true},
      {"radiation, pressure given", bc_pressure, false, false, false},
      {"scattering, soft", bc_pressure, true, false, true},
      {"scattering, hard, half space", bc_velocity, true, true, true},
      {"radiation, pressure given, half space", bc_pressure, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AtmProblem problem(2, c.half ? Point3{0.1, 0.2, 1.5} : Point3{0.0, 0.0, 0.0}, c.half, c.hbie);
    problem.set_boundary(c.type, c.scattering);
    if (c.scattering) problem.add_plane_wave();
    const FieldResults complete = complete_job(problem);

    JobOutput formed;
    {
      TransferMatrixFile file(folder_);
      formed = run_job(problem, Job::form, file);
    }
    EXPECT_LT(max_relative_difference(formed.field.field_p, complete.field_p), 1e-9);
    if (c.scattering) {
      EXPECT_LT(max_relative_difference(formed.field.field_p_scat, complete.field_p_scat), 1e-9);
    } else {
      for (const Complex& v : formed.field.field_p_scat) EXPECT_EQ(v, Complex{});
    }
    // Only the given values stay on the boundary, and no field velocity is reported.
    for (std::int64_t e = 0; e < problem.model.nelem; ++e) {
      // After forming, pressure-given elements keep the given pressure in solution and have
      // bc_value zeroed, while velocity-given ones keep bc_value and have a zero solution.
      if (c.type == bc_pressure) {
        EXPECT_EQ(formed.solution[e], problem.model.bc_value[e]);
        EXPECT_EQ(formed.bc_value[e], Complex{});
      } else {
        EXPECT_EQ(formed.solution[e], Complex{});
        EXPECT_EQ(formed.bc_value[e], problem.model.bc_value[e]);
      }
    }
    for (const Complex& v : formed.field.field_v) EXPECT_EQ(v, Complex{});

    TransferMatrixFile file(folder_);
    const JobOutput applied = run_job(problem, Job::apply, file);
    // The applied field is held to 1e-7 against both the formed field and the complete job, while
    // the boundary outputs must equal the formed ones exactly.
    EXPECT_LT(max_relative_difference(applied.field.field_p, formed.field.field_p), 1e-7);
    EXPECT_LT(max_relative_difference(applied.field.field_p, complete.field_p), 1e-7);
    EXPECT_EQ(applied.solution, formed.solution);
    EXPECT_EQ(applied.bc_value, formed.bc_value);
  }
}

// p(r) = rou c v (ik a^2 / (1 - ik a)) exp(ik (r - a)) / r for a uniform velocity v.
TEST_F(TransferMatrixTest, PulsatingSphereFieldMatchesTheClosedForm) {
  // The mesh is level 3, 1280 flat triangles, and the check is against the exact sphere, so its
  // bound is 1%. The velocity is stored as i omega rou v, as set_boundary does.
  AtmProblem problem(3, {0.0, 0.0, 0.0}, false, true);
  const Complex v(1.0, 0.0);
  for (std::int64_t e = 0; e < problem.model.nelem; ++e) {
    problem.model.bc_type[e] = bc_velocity;
    problem.model.bc_value[e] = Complex(0.0, problem.state.omega * rou) * v;
  }
  TransferMatrixFile file(folder_);
  const JobOutput out = run_job(problem, Job::form, file);
  // k is real here, so ik takes only its real part.
  const Complex ik(0.0, problem.state.k.real());
  for (std::int64_t i = 0; i < problem.model.nfield; ++i) {
    const Point3& x = problem.model.field_xyz[i];
    const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    const Complex exact = rou * cspeed * v * (ik * radius * radius / (1.0 - ik * radius)) *
                          std::exp(ik * (r - radius)) / r;
    EXPECT_LT(std::abs(out.field.field_p[i] - exact), 0.01 * std::abs(exact)) << "r = " << r;
  }
}

TEST_F(TransferMatrixTest, FrequenciesAreStoredAndAppliedInOrder) {
  AtmProblem problem(1, {0.0, 0.0, 0.0}, false, true);
  problem.set_boundary(bc_velocity, false);
  // Frequency no. f of the run: f times the problem's frequency.
  const auto at_frequency = [&](int f) {
    // Each frequency is a fresh copy with freq, omega and k all scaled by f; the boundary is set
    // again because its velocity values depend on omega.
    AtmProblem at = problem;
    at.state.ifreq = f;
    at.state.freq *= f;
    at.state.omega *= f;
    at.state.k *= f;
    at.set_boundary(bc_velocity, false);
    return at;
  };
  std::vector<JobOutput> formed;
  {
    TransferMatrixFile file(folder_);
    // Both blocks go to one file in frequency order, and the apply loop reads them back in the
    // same order through a new file object.
    for (int f = 1; f <= 2; ++f) formed.push_back(run_job(at_frequency(f), Job::form, file));
  }
  TransferMatrixFile file(folder_);
  for (int f = 1; f <= 2; ++f) {
    const JobOutput applied = run_job(at_frequency(f), Job::apply, file);
    EXPECT_LT(max_relative_difference(applied.field.field_p, formed[f - 1].field.field_p), 1e-7) << f;
  }
  // The two frequencies differ, so each block was applied to its own frequency.
  EXPECT_GT(max_relative_difference(formed[0].field.field_p, formed[1].field.field_p), 1e-2);
}

// The user incident field of input.inc, given as the plane wave's values, scatters as the
// plane wave does: its boundary group enters b, its field group the incident pressure.
TEST_F(TransferMatrixTest, UserIncidentFieldActsLikeTheSameBuiltInWave) {
  for (std::int64_t type : {bc_pressure, bc_velocity}) {
    AtmProblem wave(1, {0.0, 0.0, 0.0}, false, true);
    wave.set_boundary(type, true);
    wave.add_plane_wave();
    AtmProblem user = wave;
    user.sources.nplane = 0;
    user.sources.user_incident_flag = 1;
    user.run.user_incident_flag = 1;
    const Complex amplitude = wave.sources.plane_amplitude[0];
    const Point3 direction = wave.sources.plane_direction[0];
    // The user values are the plane wave's own: at each centroid with that element's normal, and
    // at the field points with a zero normal.
    for (std::int64_t e = 0; e < user.model.nelem; ++e) {
      const IncidentValue v =
          plane_wave_field(amplitude, direction, user.state.k, user.model.centroid[e], user.model.normal[e]);
      user.sources.user_boundary_p.push_back(v.p);
      user.sources.user_boundary_dpdn.push_back(v.dpdn);
    }
    std::vector<IncidentValue> user_field;
    for (const Point3& x : user.model.field_xyz) {
      user_field.push_back(plane_wave_field(amplitude, direction, user.state.k, x, Point3{}));
    }

    // The built-in wave job stores into its own subfolder, so its file does not meet the user
    // job's.
    TransferMatrixFile wave_file(folder_ / "wave");
    fs::create_directories(folder_ / "wave");
    const JobOutput expected = run_job(wave, Job::form, wave_file);
    JobOutput got;
    got.solution.assign(user.model.nelem, Complex{});
    got.field.reset(user.model.nfield, 1);
    TransferMatrixFile file(folder_);
    // Only the compute step runs for the user job; its held block is not written, as only the
    // field results are compared.
    atm_compute_and_store(
        AtmJob{user.run, user.model, user.sources, user.state, user_field, got.solution, got.field}, file);
    EXPECT_LT(max_relative_difference(got.field.field_p, expected.field.field_p), 1e-12) << type;
    EXPECT_LT(max_relative_difference(got.field.field_p_scat, expected.field.field_p_scat), 1e-12) << type;
  }
}

TEST_F(TransferMatrixTest, NoFieldPointsStoresEmptyBlocks) {
  // Level 0 is the 20-triangle icosahedron; with no field points the form job still writes the
  // file, three lines long, and the apply job reads it back to an empty field.
  AtmProblem problem(0, {0.0, 0.0, 0.0}, false, true);
  problem.model.nfield = 0;
  problem.model.field_xyz.clear();
  problem.set_boundary(bc_pressure, true);
  problem.add_plane_wave();
  {
    TransferMatrixFile file(folder_);
    const JobOutput formed = run_job(problem, Job::form, file);
    EXPECT_TRUE(formed.field.field_p.empty());
  }
  std::ifstream in(folder_ / "output_ATM_saved.dat");
  int records = 0;
  for (std::string line; std::getline(in, line);) ++records;
  EXPECT_EQ(records, 3);
  TransferMatrixFile file(folder_);
  EXPECT_TRUE(run_job(problem, Job::apply, file).field.field_p.empty());
}

// Drops one trailing newline, then returns what follows the last newline left, or the whole text
// if none is left: a, newline, b, newline gives b.
std::string last_line(const std::string& text) {
  const std::string body = text.empty() || text.back() != '\n' ? text : text.substr(0, text.size() - 1);
  const auto start = body.rfind('\n');
  return start == std::string::npos ? body : body.substr(start + 1);
}

// Returns the text of a RunStop, or the marker (no stop) when the body returns normally; any other
// exception passes through.
std::string stop_text(const std::function<void()>& body) {
  try {
    body();
  } catch (const textio::RunStop& stop) {
    return stop.text;
  }
  return "(no stop)";
}

TEST_F(TransferMatrixTest, BoundaryConditionsNoCaseCoversStopBothJobs) {
  // The base problem is formed once so that each apply job below has a stored file to read; the
  // changed form jobs store into the form subfolder and leave that file in place.
  AtmProblem base(0, {0.0, 0.0, 0.0}, false, false);
  base.set_boundary(bc_velocity, false);
  {
    TransferMatrixFile file(folder_);
    run_job(base, Job::form, file);
  }
  struct Case {
    const char* name;
    std::function<void(AtmProblem&)> change;
    const char* message;  // the last line of output.log, a free-form line of the message
  };
  const Case cases[] = {
      {"impedance among pressures",
       [](AtmProblem& p) {
         p.set_boundary(bc_pressure, false);
         // Index 7 is reported as element 8, because the message counts elements from 1.
         p.model.bc_type[7] = bc_impedance;
       },
       "  Impedance boundary condition is specified (element 8), cannot generate the ATM!"},
      {"mixed pressure and velocity", [](AtmProblem& p) { p.model.bc_type[3] = bc_pressure; },
       "  Mixed boundary conditions are specified, cannot generate the ATM!"},
      {"mixed, with an incident field",
       [](AtmProblem& p) {
         p.set_boundary(bc_velocity, true);
         p.add_plane_wave();
         p.model.bc_type[3] = bc_pressure;
       },
       "  Mixed boundary conditions are specified, cannot generate the ATM!"},
      {"non-zero value in a scattering problem",
       [](AtmProblem& p) {
         p.set_boundary(bc_pressure, true);
         p.add_plane_wave();
         // Even a value of 1e-3 i on a single element counts as non-zero.
         p.model.bc_value[5] = Complex(0.0, 1e-3);
       },
       "  Non-zero BCs are specified for scattering problem, cannot generate the ATM!"},
  };
  for (const Case& c : cases) {
    for (Job job : {Job::form, Job::apply}) {
      AtmProblem problem = base;
      c.change(problem);
      TransferMatrixFile file(folder_ / (job == Job::form ? "form" : ""));
      fs::create_directories(file.path.parent_path());
      std::ostringstream log;
      // The stop text is the same in every case and only the last log line gives the reason, so
      // the log is captured here and the stream reset afterwards.
      textio::set_log_stream(&log);
      EXPECT_EQ(stop_text([&] { run_job(problem, job, file); }), "  Program stopped.") << c.name;
      textio::set_log_stream(nullptr);
      EXPECT_EQ(last_line(log.str()), c.message) << c.name;
    }
  }
}

// The line of the case, for each of the four, in both jobs.
TEST_F(TransferMatrixTest, CaseLineNamesTheProblem) {
  struct Case {
    std::int64_t type;
    bool scattering;
    const char* line;
  };
  const Case cases[] = {
      {bc_pressure, false, "  ATM is for a radiation problem with pressure given boundary condition"},
      {bc_velocity, false, "  ATM is for a radiation problem with velocity given boundary condition"},
      {bc_pressure, true, "  ATM is for a scattering problem with zero pressure (soft) boundary condition"},
      {bc_velocity, true, "  ATM is for a scattering problem with zero velocity (hard) boundary condition"},
  };
  for (const Case& c : cases) {
    AtmProblem problem(0, {0.0, 0.0, 0.0}, false, true);
    problem.set_boundary(c.type, c.scattering);
    if (c.scattering) problem.add_plane_wave();
    std::ostringstream log;
    textio::set_log_stream(&log);
    {
      TransferMatrixFile file(folder_);
      run_job(problem, Job::form, file);
    }
    TransferMatrixFile file(folder_);
    run_job(problem, Job::apply, file);
    textio::set_log_stream(nullptr);
    // The whole log over both jobs: case line, storing line, the stored frequency 340 / (2 pi) =
    // 54.11 Hz in D notation, the case line again, and the field-point line.
    const std::string expected = std::string(c.line) + "\n  Storing the acoustic transfer matrix ...\n" +
                                 "  ATM is for frequency f = 0.5411D+02 (Hz)\n" + c.line +
                                 "\n  Calculating sound pressure at field points using the ATM ...\n";
    EXPECT_EQ(log.str(), expected);
  }
}

TEST_F(TransferMatrixTest, StoredFileOfAnotherFrequencyOrModelStops) {
  AtmProblem problem(0, {0.0, 0.0, 0.0}, false, false);
  problem.set_boundary(bc_velocity, false);
  {
    TransferMatrixFile file(folder_);
    run_job(problem, Job::form, file);
  }
  {
    AtmProblem other = problem;
    // 54.1127 Hz times 1.00001 is 54.1132, still 0.5411E+02 in the stored four digits, so no stop
    // follows; times 1.01 it is 54.65, printed as 0.5465E+02, and the job stops.
    other.state.freq *= 1.00001;  // still 0.5411E+02 in the stored digits
    TransferMatrixFile file(folder_);
    EXPECT_EQ(stop_text([&] { run_job(other, Job::apply, file); }), "(no stop)");
  }
  {
    AtmProblem other = problem;
    other.state.freq *= 1.01;
    TransferMatrixFile file(folder_);
    EXPECT_EQ(stop_text([&] { run_job(other, Job::apply, file); }),
              "  The matrix stored for frequency no. 1, f = 0.5411E+02 (Hz), in output_ATM_saved.dat does not "
              "match frequency no. 1 of the run, f = 0.5465E+02 (Hz). Program stopped!");
  }
  {
    AtmProblem other = problem;
    // One field point fewer is a change of model size and stops the apply job.
    other.model.nfield = 5;
    other.model.field_xyz.pop_back();
    TransferMatrixFile file(folder_);
    EXPECT_EQ(stop_text([&] { run_job(other, Job::apply, file); }),
              "  Model size does not match with the stored matrix size. Program stopped!");
  }
}

TEST(TransferMatrixAlgebra, InverseAndSingularMatrix) {
  // [[2, i], [1, 1]]: inverse 1/(2 - i) [[1, -i], [-1, 2]].
  std::vector<Complex> m = {Complex(2, 0), Complex(1, 0), Complex(0, 1), Complex(1, 0)};
  // Matrices are stored column by column: {2, 1, i, 1} is [[2, i], [1, 1]] with determinant 2 - i,
  // and the expected inverse is listed in the same order.
  atm_invert_in_place(m, 2);
  const Complex det(2.0, -1.0);
  const Complex expected[] = {1.0 / det, -1.0 / det, Complex(0, -1) / det, 2.0 / det};
  for (int i = 0; i < 4; ++i) EXPECT_LT(std::abs(m[i] - expected[i]), 1e-15) << i;

  // [[1, 2], [2, 4]] has determinant 0; the inversion stops with the generic text and gives its
  // reason in the log.
  std::vector<Complex> singular = {Complex(1, 0), Complex(2, 0), Complex(2, 0), Complex(4, 0)};
  std::ostringstream log;
  textio::set_log_stream(&log);
  EXPECT_EQ(stop_text([&] { atm_invert_in_place(singular, 2); }), "  Program stopped.");
  textio::set_log_stream(nullptr);
  EXPECT_EQ(log.str(), "  ATM cannot be obtained (BEM system matrix is singular!)\n");
}

}  // namespace
}  // namespace orvanta::test
