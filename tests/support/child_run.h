// ChildRun: the built kalvoro started without a controlling terminal (as
// runKalvoro does) but left running while the test goes on, so that a test
// can act while it works: start a second run, append to its game file, or
// hold it still by not reading its standard output (the run then blocks on
// its console once the pipe is full). The child can also be given an address
// space limit, to run it out of memory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace kalvoro::testing {

struct ChildOptions {
  std::string input;             // written to standard input, which is then closed
  size_t addressSpaceBytes = 0;  // RLIMIT_AS of the child; 0: no limit
};

class ChildRun {
 public:
  ChildRun(const std::string& dir, const std::vector<std::string>& args,
           const ChildOptions& options = {});
  ~ChildRun();  // kills and reaps a child still running
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  pid_t pid() const { return pid_; }
  // Reads standard output until it holds `text`; false when the output ends
  // or the time runs out first.
  bool waitForOutput(const std::string& text, double timeoutSeconds = 60);
  // Reads standard output and error to their end and waits for the child,
  // which is killed when the time runs out.
  RunResult finish(double timeoutSeconds = 120);

 private:
  // Reads what is there within `waitMs`; false when both streams have ended.
  bool readSome(int waitMs);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  RunResult result_;
};

}  // namespace kalvoro::testing
