#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/fault_injection.h"
#include "platform/terminal.h"

namespace kalvoro {

namespace {

constexpr int kDefaultRows = 25;
constexpr int kDefaultCols = 80;

// Mouse reporting (button presses, SGR coordinates) on and off.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";
// What the terminal gets back on the way out: mouse off, cursor visible,
// colours reset.
constexpr std::string_view kLeaveSequence = "\x1b[?1006l\x1b[?1000l\x1b[?25h\x1b[0m";
// After a suspension the run's colours come back.
constexpr std::string_view kResumeColours = "\x1b[0;37;40m";

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};
// Signals that end the process on a fault: the terminal is restored first.
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// What the signal handlers may reach. A handler can only see static storage,
// so this is the one place where the terminal's state outlives a call; it is
// filled in before the handlers are installed and cleared after they are
// removed.
struct HandlerState {
  std::atomic<int> terminateSignal{0};   // SIGTERM, SIGHUP or SIGINT not yet taken
  std::atomic<bool> quitPending{false};  // SIGQUIT not yet taken
  std::atomic<int> wakeFd{-1};           // write end of the pipe that wakes a wait
  std::atomic<int> ttyFd{-1};            // the terminal while it is in raw mode
  std::atomic<bool> mouseOn{false};
  termios saved{};  // the modes found at start
  termios raw{};    // the modes of the run
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constinit HandlerState gHandler;

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return;
    } else {
      return;  // console and error-stream failures are not reported
    }
  }
}

void wake() {
  int fd = gHandler.wakeFd.load();
  if (fd >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &c, 1);
  }
}

// Puts the terminal back as it was found (async-signal-safe).
void leaveTerminal(int tty) {
  writeAll(tty, kLeaveSequence);
  ::tcsetattr(tty, TCSANOW, &gHandler.saved);
}

// Puts the terminal into the run's modes again after a suspension.
void reenterTerminal(int tty) {
  ::tcsetattr(tty, TCSANOW, &gHandler.raw);
  writeAll(tty, kResumeColours);
  if (gHandler.mouseOn.load()) writeAll(tty, kMouseOn);
}

void onTermination(int signal) {
  int savedErrno = errno;
  gHandler.terminateSignal.store(signal);
  wake();
  errno = savedErrno;
}

void onQuit(int) {
  int savedErrno = errno;
  gHandler.quitPending.store(true);
  wake();
  errno = savedErrno;
}

void setHandler(int signal, void (*handler)(int), struct sigaction* old = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait for a key wakes up
  ::sigaction(signal, &action, old);
}

// The suspend key: restore the terminal, stop, and take the terminal over
// again once resumed.
void onSuspend(int) {
  int savedErrno = errno;
  int tty = gHandler.ttyFd.load();
  if (tty >= 0) leaveTerminal(tty);
  setHandler(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);
  // Resumed here.
  setHandler(SIGTSTP, onSuspend);
  if (tty >= 0) reenterTerminal(tty);
  errno = savedErrno;
}

// Resumed after a stop that did not go through onSuspend (SIGSTOP).
void onContinue(int) {
  int savedErrno = errno;
  int tty = gHandler.ttyFd.load();
  if (tty >= 0) ::tcsetattr(tty, TCSANOW, &gHandler.raw);
  errno = savedErrno;
}

// A fault ends the process, but not before the terminal is restored.
void onFatal(int signal) {
  int tty = gHandler.ttyFd.load();
  if (tty >= 0) leaveTerminal(tty);
  setHandler(signal, SIG_DFL);
  ::raise(signal);
}

// True when the locale of the environment shows UTF-8. When that locale is
// not installed, its name decides.
bool localeIsUtf8() {
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
  } else {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(var);
      if (!value || !*value) continue;
      std::string name;
      for (const char* p = value; *p; ++p) {
        if (*p != '-') name += char(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
      }
      utf8 = name.find("utf8") != std::string::npos;
      break;
    }
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

class PosixTerminal : public Terminal {
 public:
  // tty < 0: no terminal; standard output is the console, standard input the
  // keyboard.
  explicit PosixTerminal(int tty);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool hasGrid() const override { return tty_ >= 0; }
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  bool utf8() const override { return utf8_; }
  // Console and error-stream failures are not reported: there is nowhere to
  // report them.
  void writeDevice(std::string_view bytes) override {
    if (injectedFault(SystemCall::Terminal) == 0) writeAll(tty_ >= 0 ? tty_ : 1, bytes);
  }
  void writeErrorStream(std::string_view bytes) override {
    if (injectedFault(SystemCall::Terminal) == 0) writeAll(2, bytes);
  }
  bool errorIsConsole() const override { return errorIsConsole_; }
  ReadStatus readKeyboard(std::string& out, int timeoutMs) override;
  int takeSignal() override;
  void setMouseReporting(bool on) override;

 private:
  bool signalPending() const {
    return gHandler.terminateSignal.load() != 0 || gHandler.quitPending.load();
  }
  void drainWakePipe();

  int tty_;
  int keyboard_;
  int rows_ = 0;
  int cols_ = 0;
  bool utf8_ = false;
  bool errorIsConsole_ = false;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  struct sigaction oldTermination_[3]{};
  struct sigaction oldQuit_ {
  }, oldSuspend_{}, oldContinue_{}, oldPipe_{};
  struct sigaction oldFatal_[5]{};
};

PosixTerminal::PosixTerminal(int tty) : tty_(tty), keyboard_(tty >= 0 ? tty : 0) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
  }
  gHandler.terminateSignal.store(0);
  gHandler.quitPending.store(false);
  gHandler.mouseOn.store(false);
  gHandler.wakeFd.store(wakeWrite_);

  if (tty_ >= 0) {
    winsize size{};
    bool known = injectedFault(SystemCall::Terminal) == 0 &&
                 ::ioctl(tty_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0;
    rows_ = known ? size.ws_row : kDefaultRows;
    cols_ = known ? size.ws_col : kDefaultCols;
    utf8_ = localeIsUtf8();
    pid_t session = ::tcgetsid(tty_);
    errorIsConsole_ = ::isatty(2) && session != -1 && ::tcgetsid(2) == session;

    termios& raw = gHandler.raw;
    raw = gHandler.saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_lflag |= ISIG;  // the quit key and the suspend key keep working
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_cc[VINTR] = _POSIX_VDISABLE;  // Ctrl+C arrives as byte 3
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
  }

  for (size_t i = 0; i < std::size(kTerminationSignals); ++i) {
    setHandler(kTerminationSignals[i], onTermination, &oldTermination_[i]);
  }
  setHandler(SIGQUIT, onQuit, &oldQuit_);
  setHandler(SIGPIPE, SIG_IGN, &oldPipe_);
  if (tty_ >= 0) {
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
      setHandler(kFatalSignals[i], onFatal, &oldFatal_[i]);
    }
    setHandler(SIGTSTP, onSuspend, &oldSuspend_);
    setHandler(SIGCONT, onContinue, &oldContinue_);
    gHandler.ttyFd.store(tty_);
    ::tcsetattr(tty_, TCSANOW, &gHandler.raw);
  }
}

PosixTerminal::~PosixTerminal() {
  // No handler runs while the terminal is handed back; a signal that comes
  // meanwhile takes its old course afterwards.
  sigset_t all, previous;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &previous);
  if (tty_ >= 0) {
    gHandler.ttyFd.store(-1);
    leaveTerminal(tty_);
    ::sigaction(SIGTSTP, &oldSuspend_, nullptr);
    ::sigaction(SIGCONT, &oldContinue_, nullptr);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
      ::sigaction(kFatalSignals[i], &oldFatal_[i], nullptr);
    }
    ::close(tty_);
  }
  for (size_t i = 0; i < std::size(kTerminationSignals); ++i) {
    ::sigaction(kTerminationSignals[i], &oldTermination_[i], nullptr);
  }
  ::sigaction(SIGQUIT, &oldQuit_, nullptr);
  ::sigaction(SIGPIPE, &oldPipe_, nullptr);
  gHandler.wakeFd.store(-1);
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void PosixTerminal::drainWakePipe() {
  char buf[64];
  while (::read(wakeRead_, buf, sizeof buf) > 0) {
  }
}

ReadStatus PosixTerminal::readKeyboard(std::string& out, int timeoutMs) {
  if (signalPending()) return ReadStatus::Nothing;
  pollfd fds[2] = {{keyboard_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  if (injectedFault(SystemCall::Keyboard) != 0) return ReadStatus::End;  // as a failed poll
  int ready = ::poll(fds, wakeRead_ >= 0 ? 2 : 1, timeoutMs);
  if (ready < 0) return errno == EINTR || errno == EAGAIN ? ReadStatus::Nothing : ReadStatus::End;
  if (ready == 0) return ReadStatus::Nothing;
  if (wakeRead_ >= 0 && fds[1].revents) drainWakePipe();
  short events = fds[0].revents;
  if (events & POLLIN) {
    if (injectedFault(SystemCall::Keyboard) != 0) return ReadStatus::End;  // as a failed read
    char buf[4096];
    ssize_t n = ::read(keyboard_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, size_t(n));
      return ReadStatus::Data;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return ReadStatus::Nothing;
    return ReadStatus::End;
  }
  if (events & (POLLHUP | POLLERR | POLLNVAL)) return ReadStatus::End;
  return ReadStatus::Nothing;
}

int PosixTerminal::takeSignal() {
  if (int signal = gHandler.terminateSignal.exchange(0)) return signal;
  if (gHandler.quitPending.exchange(false)) return kBreakSignal;
  return 0;
}

void PosixTerminal::setMouseReporting(bool on) {
  if (tty_ < 0) return;
  gHandler.mouseOn.store(on);
  writeAll(tty_, on ? kMouseOn : kMouseOff);
}

}  // namespace

std::unique_ptr<Terminal> openConsoleTerminal() {
  int tty =
      injectedFault(SystemCall::Terminal) ? -1 : ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0 && ::tcgetattr(tty, &gHandler.saved) != 0) {
    ::close(tty);
    tty = -1;
  }
  return std::make_unique<PosixTerminal>(tty);
}

}  // namespace kalvoro
