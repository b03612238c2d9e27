/*
 * Runs the program on a pseudo-terminal and plays a script of keys and signals against it. The
 * terminal is sized, its modes saved and early keys typed before the fork; the child then makes it
 * its controlling terminal. A single loop in the parent collects the output, advances the steps,
 * enforces the time limit and reaps the child. It goes on after the exit until the output has
 * drained, and then the modes are read again for comparison.
 */
#include "support/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "support/run_binary.h"

extern char** environ;

namespace kalvoro::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The environment of the program: ours, with TERM and the locale replaced.
std::vector<std::string> childEnvironment(const PtyOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view var(*e);
    // Inherited LC_ variables are dropped even when no locale is asked for, so the test's own
    // environment cannot decide the character set.
    if (var.starts_with("TERM=") || var.starts_with("LANG=") || var.starts_with("LC_")) continue;
    env.emplace_back(var);
  }
  env.push_back("TERM=" + options.term);
  if (!options.locale.empty()) {
    env.push_back("LANG=" + options.locale);
    env.push_back("LC_ALL=" + options.locale);
  }
  return env;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the exec;
// the closing null is what execve needs to find the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Appends what `fd` has ready; false at its end.
bool readReady(int fd, std::string& out) {
  char buf[65536];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) {
    out.append(buf, size_t(n));
    return true;
  }
  // An interrupted or empty read is not the end; end of file and other errors are.
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

// Compares field by field, leaving out line speeds and any padding, which a memcmp of the whole
// struct would include.
bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

PtyResult runUnderPty(const std::string& dir, const std::vector<std::string>& args,
                      const PtyOptions& options) {
  // O_NOCTTY keeps the terminal from becoming the controlling one of the test process.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  std::string slaveName = ::ptsname(master);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  ::ioctl(master, TIOCSWINSZ, &size);
  // Kept open until the end: it lets the modes be read after the program
  // has gone, and keeps the master readable meanwhile.
  int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) throw std::runtime_error("cannot open " + slaveName);

  PtyResult result;
  ::tcgetattr(slave, &result.before);
  if (!options.typedAhead.empty()) {
    [[maybe_unused]] ssize_t n =
        ::write(master, options.typedAhead.data(), options.typedAhead.size());
  }

  int err[2] = {-1, -1};
  if (options.stderrToPipe && ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int outFile = -1;
  if (!options.stdoutFile.empty()) {
    outFile = ::open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (outFile < 0) throw std::runtime_error("cannot create " + options.stdoutFile);
  }

  std::vector<std::string> argvStore = linuxProgramCommand(args);
  std::vector<std::string> envStore = childEnvironment(options);
  std::vector<char*> argv = pointers(argvStore);
  std::vector<char*> envp = pointers(envStore);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    restoreBrokenPipeInChild();
    ::setsid();
    // Comes after setsid because TIOCSCTTY works for a session leader that has no controlling
    // terminal yet.
    int tty = ::open(slaveName.c_str(), O_RDWR);
    if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(125);
    ::dup2(tty, 0);
    ::dup2(outFile >= 0 ? outFile : tty, 1);
    ::dup2(err[1] >= 0 ? err[1] : tty, 2);
    // A descriptor of 0 to 2 is itself a standard stream by now and must stay open.
    if (tty > 2) ::close(tty);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (outFile >= 0) ::close(outFile);
  // While the parent held this write end, the pipe would never report its end, and the loop below
  // waits for that end before it stops.
  if (err[1] >= 0) ::close(err[1]);
  int errFd = err[0];

  auto deadline = Clock::now() + std::chrono::milliseconds(int64_t(options.timeoutSeconds * 1000));
  size_t searchFrom = 0;  // where the next step's text is looked for
  bool stepSeen = false;
  Clock::time_point stepAt{};
  bool exited = false;
  Clock::time_point quietSince{};
  int wstatus = 0;
  for (;;) {
    pollfd fds[2] = {{master, POLLIN, 0}, {errFd, POLLIN, 0}};
    int n = errFd >= 0 ? 2 : 1;
    ::poll(fds, nfds_t(n), 10);
    bool got = false;
    if (fds[0].revents & POLLIN) got = readReady(master, result.terminal);
    if (errFd >= 0 && fds[1].revents) {
      if (!readReady(errFd, result.err)) {
        ::close(errFd);
        errFd = -1;
      }
    }

    if (!exited && result.stepsDone < options.steps.size()) {
      const PtyStep& step = options.steps[result.stepsDone];
      if (!stepSeen) {
        // The search starts behind the previous match, so two steps that both wait for GAMES need
        // two prompts: a match at 100 moves searchFrom to 105. An empty text matches at once.
        size_t at = result.terminal.find(step.waitFor, searchFrom);
        if (at != std::string::npos) {
          stepSeen = true;
          searchFrom = at + step.waitFor.size();
          stepAt = Clock::now() + std::chrono::milliseconds(step.delayMs);
        }
      }
      // The delay runs from the moment the text was seen, and the loop keeps reading output
      // meanwhile. Keys go in before the signal when a step has both.
      if (stepSeen && Clock::now() >= stepAt) {
        if (!step.keys.empty()) {
          [[maybe_unused]] ssize_t w = ::write(master, step.keys.data(), step.keys.size());
        }
        if (step.signal) ::kill(pid, step.signal);
        stepSeen = false;
        ++result.stepsDone;
      }
    }

    if (!exited) {
      if (::waitpid(pid, &wstatus, WNOHANG) == pid) {
        exited = true;
        quietSince = Clock::now();
      } else if (Clock::now() > deadline) {
        // The loop does not stop here: a later pass reaps the killed child and drains its output,
        // so the status is filled in as well.
        result.timedOut = true;
        ::kill(pid, SIGKILL);
      }
    } else {
      // The last bytes reach the master shortly after the program ends.
      if (got) quietSince = Clock::now();
      // Stops once standard error has ended, or was never piped, and the terminal has been silent
      // for 100 ms; each read restarts that wait.
      if (errFd < 0 && Clock::now() - quietSince > std::chrono::milliseconds(100)) break;
    }
  }
  ::tcgetattr(slave, &result.after);
  ::close(slave);
  ::close(master);
  // A program ended by SIGTERM, signal 15, gives 128 + 15 = 143.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

}  // namespace kalvoro::testing
