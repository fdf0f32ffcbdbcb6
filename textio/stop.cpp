#include "textio/stop.h"

#include <cstdio>
#include <iostream>
#include <new>

#include "textio/format.h"
#include "textio/messages.h"

namespace orvanta::textio {

void stop_run(std::string_view text) { throw RunStop{std::string(text)}; }

void stop_solve_failure(std::string_view text) {
  message(text);
  stop_run("  Program stopped.");
}

void fail_input(std::string file, long line, std::string cause) {
  throw InputFailure{std::move(file), line, std::move(cause)};
}

int run_program(const std::function<void()>& body) {
  try {
    body();
    std::cout.flush();
    return 0;
  } catch (const RunStop& stop) {
    if (!stop.text.empty()) std::cout << stop.text << '\n';
    std::cout.flush();
    return 1;
  } catch (const InputFailure& failure) {
    std::cout.flush();
    std::cerr << failure.file;
    if (failure.line > 0) std::cerr << ":" << failure.line;
    std::cerr << ": " << failure.cause << '\n';
    return 2;
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "out of memory\n";
    return 2;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << e.what() << '\n';
    return 2;
  }
}

}  // namespace orvanta::textio
