// ChildRun: the tests' one way to start a program. The child runs in a new
// session (setsid), so without a controlling terminal, in a given
// directory, with pipes for standard input, output and error; the keys for
// its standard input go into the pipe before it starts, as far as the pipe
// holds them, and the rest as it reads. It is left running while the test
// goes on, so that a test can act while it works: start a second run,
// append to its game file, signal it, or hold it still by not reading its
// standard output (the run then blocks on its console once the pipe is
// full). The child can also be given an address space limit, to run it out
// of memory. runCommand (run_binary.h) is a ChildRun waited for.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace kalvoro::testing {

struct ChildOptions {
  std::string input;             // written to standard input
  bool closeInput = true;        // false: standard input stays open until the end
  size_t addressSpaceBytes = 0;  // RLIMIT_AS of the child; 0: no limit
};

class ChildRun {
 public:
  // Starts `command` (argv[0] a path): kalvoroCommand(args) for the program
  // under test.
  ChildRun(const std::string& dir, const std::vector<std::string>& command,
           const ChildOptions& options = {});
  ~ChildRun();  // kills and reaps a child still running
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  pid_t pid() const { return pid_; }
  // Reads standard output until it holds `text`; false when the output ends
  // or the time runs out first.
  bool waitForOutput(const std::string& text, double timeoutSeconds = 60);
  // Sends a signal to the child.
  void signal(int number);
  // Reads standard output and error to their end and waits for the child,
  // which is killed (its whole session) when the time runs out.
  RunResult finish(double timeoutSeconds = 120);

 private:
  using Clock = std::chrono::steady_clock;

  // Writes what the pipe takes of the input left; standard input is closed
  // once all is written (a write error: the program is gone).
  void feedInput();
  // Reads (and writes) what is there by the deadline; false when both
  // output streams have ended.
  bool readSome(Clock::time_point deadline);
  void killSession();

  pid_t pid_ = -1;
  int inFd_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string input_;
  size_t written_ = 0;
  bool closeInput_ = true;
  RunResult result_;
};

}  // namespace kalvoro::testing
