// Runs the built kalvoro without a controlling terminal (a ChildRun,
// child_run.h, waited for to its end). This is the no-terminal mode, where standard output is the
// console and standard input the keyboard, so every byte can be checked.
//
// The program under test is the Linux build's kalvoro, or, when the
// environment variable KALVORO_E2E_EXE names a kalvoro.exe, that Windows
// program run under Wine, so the same cases check both builds. It is then
// started through launch.exe (tests/windows/launch.cc; KALVORO_E2E_LAUNCHER,
// else the one beside kalvoro.exe), which gives it an exact command line and
// its standard input as a Windows pipe, as a Windows parent would: Wine's
// own pipes from a Unix parent cannot be peeked at. KALVORO_WINE names
// another wine. Cases that cannot apply to the Windows program (a
// pseudo-terminal, POSIX signals, resource limits) skip themselves when
// underWine() is true.
//
// A Linux program of another architecture is tested the same way: the
// environment variable KALVORO_E2E_BINARY names it and KALVORO_E2E_EMULATOR
// the command that runs it here, as words split at blanks (for an ARM64
// build, "qemu-aarch64 -L /usr/aarch64-linux-gnu"). Cases that cannot apply
// under an emulator (an address space limit, which the emulator's own
// reservations exceed) skip themselves when underEmulator() is true.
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

// Runs the program under test in `dir` with `args`; under Wine it is run again
// while Wine never started it (runRetryingUnstartedWine, logged).
RunResult runKalvoro(const std::string& dir, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// Runs any command (argv[0] a path) the way runKalvoro runs the program.
RunResult runCommand(const std::string& dir, const std::vector<std::string>& argv,
                     const RunOptions& options = {});

// A child that exits before it has read the keys written to it must not
// take the test with it: the test process ignores SIGPIPE (a write then
// fails with EPIPE), and each child gets the default action back before it
// starts the program, which would otherwise inherit the ignored signal.
void ignoreBrokenPipes();
void restoreBrokenPipeInChild();

// True when the program under test is a kalvoro.exe run under Wine.
bool underWine();
// True when the program under test runs under KALVORO_E2E_EMULATOR.
bool underEmulator();
// The command that starts the program under test with `args`.
std::vector<std::string> kalvoroCommand(const std::vector<std::string>& args);
// The command that starts the Linux program with `args`: the native build's,
// or KALVORO_E2E_BINARY through KALVORO_E2E_EMULATOR. Under Wine too, for
// the cases that run the Linux program alongside.
std::vector<std::string> linuxProgramCommand(const std::vector<std::string>& args);

// Why Wine did not run a Windows run through, by what Wine or the test
// launcher said of it; an empty reason when they said nothing. Wine's client
// writes "wine client error" when it loses its server; the launcher exits
// with 121 after "launch: <call> failed: <error>" when it could not start
// the program, and reports (`launchReport`, the file KALVORO_LAUNCH_REPORT
// names) that it started and that the program ended: a run that ended by
// itself without the end in the report was never run through by Wine. A
// run killed at the timeout is the program's own. The Linux loader of
// Wine's own process may fail an assertion as that process exits ("Inconsistency
// detected by ld.so"), which it writes to the error stream after all the
// program wrote. `programMayHaveRun` is false when the program cannot have
// started at all.
struct WineFailure {
  std::string reason;
  bool programMayHaveRun = false;
};
WineFailure wineFailure(const RunResult& r, const std::string& launchReport);

// runCommand; under Wine with the launcher's report, and run again (three
// runs at most) while Wine says that it never started the program, which
// then cannot have touched `dir`. Each such retry is written to the error
// stream with `label` and its reason.
RunResult runRetryingUnstartedWine(const std::string& dir, const std::vector<std::string>& command,
                                   const RunOptions& options, const std::string& label);

// Under Wine only: the command that starts kalvoro.exe with exactly this
// command line (UTF-8, the program's name included).
std::vector<std::string> kalvoroCommandLine(const std::string& commandLine);
// Under Wine only: wine, launch.exe and `args` (see launch.cc).
std::vector<std::string> launcherCommand(const std::vector<std::string>& args);
// The Windows name of kalvoro.exe under Wine.
std::string windowsExecutable();
// The Windows name of a Unix path: Wine's drive Z: is the root.
std::string windowsPath(const std::string& unixPath);
// Bytes as lowercase hexadecimal text, as launch.exe takes its arguments.
std::string hexText(const std::string& bytes);

}  // namespace kalvoro::testing
