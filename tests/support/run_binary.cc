/*
 * Builds the command for the program under test from environment variables, runs it as a child
 * process and collects its output, errors and status. The environment is read anew at each call,
 * so nothing about the chosen program is cached. runCommand does the process work, and the other
 * run functions hand it a composed command or repeat it when wineFailure gives cause. Its single
 * poll loop feeds the input and drains both outputs together, so a full pipe in one direction
 * cannot stall the other.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"

namespace kalvoro::testing {

namespace {

// An empty variable counts as unset; null means that the Linux program is under test.
const char* windowsProgram() {
  const char* exe = std::getenv("KALVORO_E2E_EXE");
  return exe && *exe ? exe : nullptr;
}

// Without an explicit launcher this needs windowsProgram() to be non-null. "/b/kalvoro.exe" gives
// "/b/launch.exe"; a name without a slash gives plain "launch.exe", since npos + 1 is 0.
std::string launcher() {
  const char* path = std::getenv("KALVORO_E2E_LAUNCHER");
  if (path && *path) return path;
  std::string exe = windowsProgram();
  return exe.substr(0, exe.find_last_of('/') + 1) + "launch.exe";
}

// Unset and blank both give no words, which underEmulator() takes as no emulator. There is no
// quoting, so a word cannot hold a blank.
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

// Expects an absolute path: "/tmp/a" becomes "Z:\tmp\a".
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
  // Read as unsigned, since a negative char would index before the digits. A line feed (10) gives
  // "0a".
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
  // Hex text holds no blanks or quotes, so each string stays one argument whatever it contains.
  return launcherCommand({"run", hexText(windowsExecutable()), hexText(commandLine)});
}

WineFailure wineFailure(const RunResult& r, const std::string& launchReport) {
  // The reason runs to the end of that line; with no line feed the length is clamped to the rest
  // of the text.
  if (size_t at = r.err.find("wine client error"); at != std::string::npos)
    return {r.err.substr(at, r.err.find('\n', at) - at), false};
  if (r.status == 121 && r.err.starts_with("launch: "))
    return {r.err.substr(0, r.err.find('\n')), false};
  // A status of 128 or more means death by a signal, such as 137 after the timeout's SIGKILL, and
  // is left out here.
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
    // A new directory for each attempt, so that a report left by an earlier one cannot be taken
    // for this run's.
    TempDir reportDir;
    const std::string report = reportDir.file("report");
    ::setenv("KALVORO_LAUNCH_REPORT", windowsPath(report).c_str(), 1);
    RunResult r = runCommand(dir, command, options);
    ::unsetenv("KALVORO_LAUNCH_REPORT");
    const WineFailure failure = wineFailure(r, reportDir.exists("report") ? readFile(report) : "");
    // The third result is returned whatever it says, so the caller still has to check it.
    if (failure.reason.empty() || failure.programMayHaveRun || attempt == 3) return r;
    std::fprintf(stderr, "%s: Windows run %d again after: %s\n", label.c_str(), attempt + 1,
                 failure.reason.c_str());
  }
}

RunResult runKalvoro(const std::string& dir, const std::vector<std::string>& args,
                     const RunOptions& options) {
  return runCommand(dir, kalvoroCommand(args), options);
}

void ignoreBrokenPipes() {
  // The static initializer runs once per process, however many commands are run.
  static const bool ignored = [] { return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)ignored;
}

void restoreBrokenPipeInChild() { ::signal(SIGPIPE, SIG_DFL); }

RunResult runCommand(const std::string& dir, const std::vector<std::string>& command,
                     const RunOptions& options) {
  ignoreBrokenPipes();
  int in[2], out[2], err[2];
  // Close-on-exec leaves the program only the copies dup2 makes as 0, 1 and 2. If it also held the
  // write end of its own input, it would never see end of file there.
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  // The keys go into the pipe before the program starts, as far as the pipe
  // holds them: keys typed ahead are there at the program's first look at
  // the keyboard, however soon that comes. The rest follows as it reads.
  const std::string& input = options.input;
  size_t written = 0;
  int inFd = in[1];
  ::fcntl(inFd, F_SETFL, O_NONBLOCK);
  // Writes what the pipe takes of the rest; standard input is closed once
  // all is written (a write error: the program is gone).
  auto feedInput = [&] {
    // A short write moves on by what was taken, and EAGAIN leaves the rest for the next POLLOUT.
    // Any other error counts the input as finished, which also ends the polling for it.
    if (written < input.size()) {
      ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
      if (w > 0) written += size_t(w);
      if (w < 0 && errno != EAGAIN) written = input.size();
    }
    // With empty input this already closes the pipe on the first call, so the program finds end of
    // file at once.
    if (written == input.size() && options.closeInput) {
      ::close(inFd);
      inFd = -1;
    }
  };
  feedInput();
  // execv wants a null-terminated array of mutable strings. The pointers refer into argvStore,
  // which must stay unchanged until the fork.
  std::vector<std::string> argvStore = command;
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    restoreBrokenPipeInChild();
    ::setsid();  // no controlling terminal
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // _exit keeps the child from flushing stdio buffers copied from the test process. The caller
    // sees 126 for a bad directory and 127 for a failed exec as ordinary exit statuses.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);

  RunResult result;
  bool signalled = false;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(int64_t(options.timeoutSeconds * 1000));
  int outFd = out[0], errFd = err[0];
  // Ends when both outputs reach end of file, not when the child exits: a descendant that still
  // holds one open keeps the loop going until the deadline.
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    // Polled only while bytes remain, because an idle pipe is nearly always writable and would
    // make poll return at once.
    if (inFd >= 0 && written < input.size()) fds[n++] = {inFd, POLLOUT, 0};
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                       deadline - std::chrono::steady_clock::now())
                       .count());
    // Output read so far is kept. The negative pid addresses the group that setsid created; the
    // second kill reaches the child even if it has not got that far.
    if (left <= 0) {
      // The whole session: under Wine the program is a child of launch.exe.
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      break;
    }
    // An interrupted poll starts over with the time left computed again, so interruptions do not
    // extend the deadline.
    if (::poll(fds, nfds_t(n), left) < 0) continue;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == inFd) {
        feedInput();
        continue;
      }
      char buf[65536];
      ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      std::string& target = fds[i].fd == outFd ? result.out : result.err;
      if (r > 0) {
        target.append(buf, size_t(r));
      } else {
        ::close(fds[i].fd);
        (fds[i].fd == outFd ? outFd : errFd) = -1;
      }
    }
    // Searches all output so far, so text split between two reads is still found. The signal is
    // sent once, and to the child alone.
    if (!signalled && options.signal && !options.signalWhenOutputHas.empty() &&
        result.out.find(options.signalWhenOutputHas) != std::string::npos) {
      ::kill(pid, options.signal);
      signalled = true;
    }
  }
  if (inFd >= 0) ::close(inFd);
  if (outFd >= 0) ::close(outFd);
  if (errFd >= 0) ::close(errFd);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  // waitpid has reaped the child by now. Exit 3 gives 3, SIGKILL (9) gives 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

}  // namespace kalvoro::testing
