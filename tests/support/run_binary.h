// Runs the built kalvoro without a controlling terminal: in a new session
// (setsid), with pipes for standard input, output and error, in a given
// directory. This is the no-terminal mode, where standard output is the
// console and standard input the keyboard, so every byte can be checked.
#pragma once

#include <string>
#include <vector>

namespace kalvoro::testing {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal when killed by one
  std::string out;  // standard output: the console
  std::string err;  // standard error
};

struct RunOptions {
  std::string input;           // written to standard input, which is then closed
  bool closeInput = true;      // false: standard input stays open until the end
  double timeoutSeconds = 60;  // the child is killed after this
  // Sent to the child once its standard output holds this text (empty: never).
  std::string signalWhenOutputHas;
  int signal = 0;
};

RunResult runKalvoro(const std::string& dir, const std::vector<std::string>& args,
                     const RunOptions& options = {});

}  // namespace kalvoro::testing
