// Runs the built kalvoro under a pseudo-terminal that the test owns: a fixed
// size, a new session with the pseudo-terminal as its controlling terminal,
// TERM and the locale chosen by the test. Keys can be typed before the start
// or once the terminal has shown a given text, signals sent the same way.
// Everything the terminal receives is collected, and its modes are read
// before the start and after the end, so a test can see that they are back.
#pragma once

#include <termios.h>

#include <string>
#include <vector>

namespace kalvoro::testing {

// One thing done to the running program: once the terminal has shown
// `waitFor` (after the text the previous step waited for; empty: at once) and
// then `delayMs` more milliseconds have passed, `keys` are typed and, when
// non-zero, `signal` is sent.
struct PtyStep {
  std::string waitFor;
  int delayMs = 0;
  std::string keys;
  int signal = 0;
};

struct PtyOptions {
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";  // LANG and LC_ALL; empty: neither is set
  std::string typedAhead;          // typed before the program starts
  std::vector<PtyStep> steps;
  std::string stdoutFile;      // standard output goes to this file (else the terminal)
  bool stderrToPipe = false;   // standard error is collected in PtyResult::err
  double timeoutSeconds = 30;  // the program is killed after this
};

struct PtyResult {
  int status = -1;  // exit status, or 128 + signal when killed by one
  bool timedOut = false;
  std::string terminal;  // every byte the terminal received
  std::string err;       // standard error, with stderrToPipe
  termios before{};      // the terminal's modes before the start
  termios after{};       // and after the end
  size_t stepsDone = 0;
};

PtyResult runUnderPty(const std::string& dir, const std::vector<std::string>& args,
                      const PtyOptions& options = {});

// True when two sets of terminal modes are the same in every flag and
// control character.
bool sameModes(const termios& a, const termios& b);

}  // namespace kalvoro::testing
