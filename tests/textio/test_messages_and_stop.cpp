/*
 * Checks the output channels and the run wrapper: each write call ends its text with a newline and
 * sends it to standard output, the stream set by set_log_stream, or standard error. run_program
 * turns a normal return, a stop, an input failure or bad_alloc into an exit status, and lines
 * written from several threads must arrive whole.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <new>
#include <sstream>
#include <thread>
#include <vector>

#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta::textio {
namespace {

// Captures standard output and standard error, and gives the run an output.log.
class Channels : public ::testing::Test {
 protected:
  // Output and error are redirected by swapping stream buffers, the old ones kept for TearDown.
  void SetUp() override {
    old_out_ = std::cout.rdbuf(out_.rdbuf());
    old_err_ = std::cerr.rdbuf(err_.rdbuf());
    set_log_stream(&log_);
  }
  // The log pointer is cleared before the fixture's streams it points to are destroyed, and the
  // real buffers are restored so later tests write to the console.
  void TearDown() override {
    set_log_stream(nullptr);
    std::cout.rdbuf(old_out_);
    std::cerr.rdbuf(old_err_);
  }
  std::ostringstream out_, err_, log_;
  std::streambuf* old_out_ = nullptr;
  std::streambuf* old_err_ = nullptr;
};

TEST_F(Channels, ConsoleLogAndBoth) {
  write_console(" console only");
  write_log(" log only");
  write_both(" both\n second record");
  write_error(" ERROR GMRES : ");
  EXPECT_EQ(err_.str(), " ERROR GMRES : \n");
  EXPECT_EQ(out_.str(), " console only\n both\n second record\n");
  EXPECT_EQ(log_.str(), " log only\n both\n second record\n");
  // With no log stream, log text is dropped while console text still goes out.
  set_log_stream(nullptr);
  write_log(" dropped");
  write_both(" console still");
  EXPECT_EQ(log_.str(), " log only\n both\n second record\n");
  EXPECT_TRUE(out_.str().ends_with("\n console still\n"));
}

TEST_F(Channels, ExitStatusesAndWhereTheTextGoes) {
  EXPECT_EQ(run_program([] { write_both(" done"); }), 0);
  EXPECT_EQ(run_program([] { stop_run("  Program stopped."); }), 1);
  EXPECT_EQ(run_program([] { stop_run(); }), 1);
  EXPECT_EQ(run_program([] { fail_input("/p/input.dat", 7, "bad integer value \"x\""); }), 2);
  EXPECT_EQ(run_program([] { fail_input("/p/input.fmm", 1, "end of file"); }), 2);
  // A record number of 0 leaves the number out of the message, as the third error line shows.
  EXPECT_EQ(run_program([] { fail_input("/p/output.log", 0, "cannot be created"); }), 2);
  EXPECT_EQ(run_program([] { throw std::bad_alloc(); }), 2);
  // A stop text goes to the console only, unchanged; failures go to standard error.
  EXPECT_EQ(out_.str(), " done\n  Program stopped.\n");
  EXPECT_EQ(log_.str(), " done\n");
  EXPECT_EQ(err_.str(),
            "/p/input.dat:7: bad integer value \"x\"\n"
            "/p/input.fmm:1: end of file\n"
            "/p/output.log: cannot be created\n"
            "out of memory\n");
}

TEST_F(Channels, LinesFromThreadsStayWhole) {
  constexpr int threads = 4, lines = 300;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([t] {
      const std::string line = " thread " + std::to_string(t) + std::string(40, 'x');
      for (int i = 0; i < lines; ++i) write_console(line);
    });
  for (std::thread& worker : workers) worker.join();
  std::istringstream written(out_.str());
  std::string line;
  int count = 0;
  while (std::getline(written, line)) {
    ++count;
    // Each line is " thread N" plus forty x's, 49 characters, so any mixing inside a line changes
    // a length or the line count.
    EXPECT_EQ(line.size(), 49u) << line;
  }
  EXPECT_EQ(count, threads * lines);
}

}  // namespace
}  // namespace orvanta::textio
