/*
 * Forks a program with pipes for its standard streams and drives them from the test's own thread
 * with poll. The constructor starts the child; waitForOutput and finish then loop over readSome,
 * which gathers output in result_ and lets feedInput pass on more input. A descriptor of -1 marks
 * a stream already closed, and a pid_ of -1 a child already reaped, so the destructor touches only
 * what is left.
 */
#include "support/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace kalvoro::testing {

namespace {

int msLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // Never negative, since poll takes a negative timeout as no limit; a rest under one millisecond
  // becomes 0.
  return left.count() > 0 ? int(left.count()) : 0;
}

std::chrono::steady_clock::time_point deadlineIn(double seconds) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
}

}  // namespace

ChildRun::ChildRun(const std::string& dir, const std::vector<std::string>& command,
                   const ChildOptions& options)
    : input_(options.input), closeInput_(options.closeInput) {
  ignoreBrokenPipes();
  int in[2], out[2], err[2];
  // Without close-on-exec the program would inherit the write end of its own standard input and
  // never see it end; the copies dup2 makes do not carry the flag.
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  inFd_ = in[1];
  outFd_ = out[0];
  errFd_ = err[0];
  // Keys typed ahead are there at the program's first look at the
  // keyboard, however soon that comes.
  ::fcntl(inFd_, F_SETFL, O_NONBLOCK);
  // Nothing reads the pipe yet, so a blocking write of more than it holds would hang here.
  feedInput();
  std::vector<std::string> argvStore = command;
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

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
}

ChildRun::~ChildRun() {
  if (pid_ > 0) {
    killSession();
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {inFd_, outFd_, errFd_}) {
    if (fd >= 0) ::close(fd);
  }
}

void ChildRun::killSession() {
  // The whole session (under Wine, launch.exe's child too), and the child
  // itself in case it has not made its session yet.
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

void ChildRun::feedInput() {
  if (inFd_ < 0) return;
  if (written_ < input_.size()) {
    ssize_t w = ::write(inFd_, input_.data() + written_, input_.size() - written_);
    if (w > 0) written_ += size_t(w);
    if (w < 0 && errno != EAGAIN) written_ = input_.size();
  }
  if (written_ == input_.size() && closeInput_) {
    ::close(inFd_);
    inFd_ = -1;
  }
}

bool ChildRun::readSome(Clock::time_point deadline) {
  pollfd fds[3];
  nfds_t n = 0;
  if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
  if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
  if (n == 0) return false;
  // Polled only while bytes are left: an idle pipe is always writable, and poll would return at
  // once each time.
  if (inFd_ >= 0 && written_ < input_.size()) fds[n++] = {inFd_, POLLOUT, 0};
  if (::poll(fds, n, msLeft(deadline)) <= 0) return true;
  for (nfds_t i = 0; i < n; ++i) {
    if (!fds[i].revents) continue;
    if (fds[i].fd == inFd_) {
      feedInput();
      continue;
    }
    char buf[65536];
    ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
    const bool isOut = fds[i].fd == outFd_;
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
  const auto deadline = deadlineIn(timeoutSeconds);
  while (result_.out.find(text) == std::string::npos) {
    if (outFd_ < 0 || msLeft(deadline) == 0) return false;
    readSome(deadline);
  }
  return true;
}

// Only for use before finish, which sets pid_ to -1: kill takes that as every process it may
// signal.
void ChildRun::signal(int number) { ::kill(pid_, number); }

RunResult ChildRun::finish(double timeoutSeconds) {
  const auto deadline = deadlineIn(timeoutSeconds);
  while (readSome(deadline)) {
    if (msLeft(deadline) == 0) {
      killSession();
      break;
    }
  }
  // Closed before the wait, because a child may have ended its output and still be reading its
  // input.
  if (inFd_ >= 0) ::close(inFd_);
  inFd_ = -1;
  int wstatus = 0;
  ::waitpid(pid_, &wstatus, 0);
  pid_ = -1;
  // A child killed at the timeout by SIGKILL, signal 9, gives 137.
  result_.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result_;
}

}  // namespace kalvoro::testing
