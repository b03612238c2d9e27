/*
 * Starts the program in a session of its own with a pipe on each standard stream, hands it its
 * input and leaves it running. One polling step reads both output streams; waiting for a text and
 * finishing are loops around it, so bytes read while waiting are also in the final result. A
 * descriptor of -1 marks a stream that has ended. Finishing reaps the child, so it comes last.
 */
#include "support/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace kalvoro::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero, because poll takes a negative timeout as no limit at all.
int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

ChildRun::ChildRun(const std::string& dir, const std::vector<std::string>& args,
                   const ChildOptions& options) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the child from holding the write end of its own input, which would hide
  // the end of file from it; the dup2 copies do not carry the flag.
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> argvStore = kalvoroCommand(args);
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  ignoreBrokenPipes();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    restoreBrokenPipeInChild();
    ::setsid();  // no controlling terminal
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (options.addressSpaceBytes > 0) {
      rlimit limit{options.addressSpaceBytes, options.addressSpaceBytes};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The input is a few keys: it fits the pipe, so it is written at once.
  size_t written = 0;
  while (written < options.input.size()) {
    ssize_t w = ::write(in[1], options.input.data() + written, options.input.size() - written);
    if (w <= 0) break;
    written += size_t(w);
  }
  ::close(in[1]);
  outFd_ = out[0];
  errFd_ = err[0];
}

ChildRun::~ChildRun() {
  // After finish() pid_ is -1, and kill(-1) would signal every process the test may signal.
  if (pid_ > 0) {
    // The whole session (under Wine, launch.exe's child too), and the child
    // itself in case it has not made its session yet.
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) ::close(outFd_);
  if (errFd_ >= 0) ::close(errFd_);
}

bool ChildRun::readSome(int waitMs) {
  pollfd fds[2];
  nfds_t n = 0;
  if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
  if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
  if (n == 0) return false;
  // True here means the streams are still open, not that bytes came; callers check their own
  // deadline.
  if (::poll(fds, n, waitMs) <= 0) return true;
  for (nfds_t i = 0; i < n; ++i) {
    // Tests for any event, since a closed pipe may report POLLHUP without POLLIN; the read then
    // returns 0 and the stream is closed.
    if (!fds[i].revents) continue;
    char buf[65536];
    ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
    bool isOut = fds[i].fd == outFd_;
    if (r > 0) {
      (isOut ? result_.out : result_.err).append(buf, size_t(r));
    } else {
      ::close(fds[i].fd);
      (isOut ? outFd_ : errFd_) = -1;
    }
  }
  return true;
}

bool ChildRun::waitForOutput(const std::string& text, double timeoutSeconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(int64_t(timeoutSeconds * 1000));
  // Searches from the start of the output, so a text that an earlier call already read matches at
  // once.
  while (result_.out.find(text) == std::string::npos) {
    if (outFd_ < 0 || msLeft(deadline) == 0) return false;
    readSome(msLeft(deadline));
  }
  return true;
}

RunResult ChildRun::finish(double timeoutSeconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(int64_t(timeoutSeconds * 1000));
  while (readSome(msLeft(deadline))) {
    if (msLeft(deadline) == 0) {
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
      break;
    }
  }
  int wstatus = 0;
  ::waitpid(pid_, &wstatus, 0);
  pid_ = -1;
  result_.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result_;
}

}  // namespace kalvoro::testing
