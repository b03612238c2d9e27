/*
 * Builds the command for the program under test from environment variables, runs it through
 * ChildRun and, under Wine, decides whether a failed run may be repeated. runKalvoro gets its
 * command from kalvoroCommand; runRetryingUnstartedWine passes it to runCommand and the result to
 * wineFailure. The variables are read anew at each call, and one set to an empty string counts as
 * unset. windowsExecutable needs underWine to be true, since windowsProgram otherwise gives null.
 */
#include "support/run_binary.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/child_run.h"
#include "support/temp_dir.h"

namespace kalvoro::testing {

namespace {

const char* windowsProgram() {
  const char* exe = std::getenv("KALVORO_E2E_EXE");
  return exe && *exe ? exe : nullptr;
}

std::string launcher() {
  const char* path = std::getenv("KALVORO_E2E_LAUNCHER");
  if (path && *path) return path;
  std::string exe = windowsProgram();
  // For a name without a slash, npos + 1 wraps to 0 and the prefix is empty: "/b/kalvoro.exe"
  // gives "/b/launch.exe", "kalvoro.exe" gives "launch.exe".
  return exe.substr(0, exe.find_last_of('/') + 1) + "launch.exe";
}

std::vector<std::string> emulatorWords() {
  std::vector<std::string> words;
  const char* emulator = std::getenv("KALVORO_E2E_EMULATOR");
  std::istringstream in(emulator ? emulator : "");
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

bool underWine() { return windowsProgram() != nullptr; }

bool underEmulator() { return !emulatorWords().empty(); }

std::string windowsPath(const std::string& unixPath) {
  std::string out = "Z:" + unixPath;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

std::string hexText(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Unsigned, because a negative char would index before the table; byte 0xe9 gives "e9".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::vector<std::string> launcherCommand(const std::vector<std::string>& args) {
  const char* wine = std::getenv("KALVORO_WINE");
  std::vector<std::string> command = {wine && *wine ? wine : "/usr/bin/wine", launcher()};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

std::string windowsExecutable() { return windowsPath(windowsProgram()); }

std::vector<std::string> linuxProgramCommand(const std::vector<std::string>& args) {
  std::vector<std::string> command = emulatorWords();
  const char* binary = std::getenv("KALVORO_E2E_BINARY");
  command.push_back(binary && *binary ? binary : KALVORO_BINARY);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

std::vector<std::string> kalvoroCommand(const std::vector<std::string>& args) {
  if (!underWine()) return linuxProgramCommand(args);
  // Each argument in double quotes: the program's own splitting gives it back
  // as it is (an argument holding a double quote cannot be given this way).
  std::string line = "kalvoro.exe";
  for (const std::string& arg : args) {
    if (arg.find('"') != std::string::npos) throw std::invalid_argument("a quote in " + arg);
    line += " \"" + arg + "\"";
  }
  return kalvoroCommandLine(line);
}

std::vector<std::string> kalvoroCommandLine(const std::string& commandLine) {
  return launcherCommand({"run", hexText(windowsExecutable()), hexText(commandLine)});
}

WineFailure wineFailure(const RunResult& r, const std::string& launchReport) {
  // When no newline follows, find gives npos and substr stops at the end of the text.
  if (size_t at = r.err.find("wine client error"); at != std::string::npos)
    return {r.err.substr(at, r.err.find('\n', at) - at), false};
  if (size_t at = r.err.find("Inconsistency detected by ld.so"); at != std::string::npos)
    return {r.err.substr(at, r.err.find('\n', at) - at), true};
  if (r.status == 121 && r.err.starts_with("launch: "))
    return {r.err.substr(0, r.err.find('\n')), false};
  // A status of 128 or more is a death by signal, such as the kill at the timeout, and is not
  // blamed on Wine. With an empty report, status 1 and no output, the reason reads "the launcher
  // never started, exit status 1, 0 + 0 bytes of output" and a retry is allowed.
  if (launchReport.find("ran ") == std::string::npos && r.status < 128) {
    const bool started = !launchReport.empty();
    return {std::string(started ? "the launcher never ended" : "the launcher never started") +
                ", exit status " + std::to_string(r.status) + ", " + std::to_string(r.out.size()) +
                " + " + std::to_string(r.err.size()) + " bytes of output",
            started};
  }
  return {};
}

RunResult runRetryingUnstartedWine(const std::string& dir, const std::vector<std::string>& command,
                                   const RunOptions& options, const std::string& label) {
  if (!underWine()) return runCommand(dir, command, options);
  for (int attempt = 1;; ++attempt) {
    // A new directory for each attempt, so that a report from the run before cannot be taken for
    // this one's.
    TempDir reportDir;
    const std::string report = reportDir.file("report");
    ::setenv("KALVORO_LAUNCH_REPORT", windowsPath(report).c_str(), 1);
    RunResult r = runCommand(dir, command, options);
    ::unsetenv("KALVORO_LAUNCH_REPORT");
    const WineFailure failure = wineFailure(r, reportDir.exists("report") ? readFile(report) : "");
    // A program that may have run could have changed the directory, so a repeat would not start
    // from the same state. The third result is returned whatever it holds.
    if (failure.reason.empty() || failure.programMayHaveRun || attempt == 3) return r;
    std::fprintf(stderr, "%s: Windows run %d again after: %s\n", label.c_str(), attempt + 1,
                 failure.reason.c_str());
  }
}

RunResult runKalvoro(const std::string& dir, const std::vector<std::string>& args,
                     const RunOptions& options) {
  std::string label = "kalvoro";
  for (const std::string& arg : args) label += " " + arg;
  return runRetryingUnstartedWine(dir, kalvoroCommand(args), options, label);
}

void ignoreBrokenPipes() {
  // The static's initializer runs once per process, however many children are started.
  static const bool ignored = [] { return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)ignored;
}

void restoreBrokenPipeInChild() { ::signal(SIGPIPE, SIG_DFL); }

RunResult runCommand(const std::string& dir, const std::vector<std::string>& command,
                     const RunOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  ChildRun child(dir, command, {options.input, options.closeInput, 0});
  // If the text never comes, no signal is sent and the run still goes on to finish.
  if (options.signal && !options.signalWhenOutputHas.empty() &&
      child.waitForOutput(options.signalWhenOutputHas, options.timeoutSeconds)) {
    child.signal(options.signal);
  }
  // Waiting for the text and finishing share one limit: of 60 seconds with 45 spent, finish gets
  // 15. An overrun is raised to 0, and finish then kills a child whose output is still open after
  // one more read.
  const double spent =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return child.finish(std::max(options.timeoutSeconds - spent, 0.0));
}

}  // namespace kalvoro::testing
