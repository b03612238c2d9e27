// The real terminal is exercised in child processes only: under a
// pseudo-terminal owned by the test, as the foreground job of a small session
// of its own (so the suspend key really stops it), and without any
// controlling terminal. The test's own terminal is never touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/terminal.h"
#include "support/child_exit.h"
#include "support/pty_run.h"

namespace kalvoro {
namespace {

using namespace std::chrono_literals;
using Body = std::function<void(int report)>;

void say(int fd, const std::string& text) {
  [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
}

template <typename Condition>
bool eventually(Condition condition) {
  auto until = std::chrono::steady_clock::now() + 5s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A child process that writes what it sees to a report pipe.
class Child {
 public:
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {report_, master_, slave_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  // Waits until the report holds `text`.
  bool waitFor(std::string_view text) {
    return eventually([&] {
      pollfd p{report_, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0) {
        char buf[256];
        ssize_t n = ::read(report_, buf, sizeof buf);
        if (n > 0) reported_.append(buf, size_t(n));
      }
      return reported_.find(text) != std::string::npos;
    });
  }
  const std::string& reported() const { return reported_; }
  // The child's wait status; a child still running after a while is killed.
  int exitStatus() {
    int status = -1;
    if (!eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    return status;
  }

  pid_t pid_ = -1;
  int report_ = -1;
  int master_ = -1;   // the pseudo-terminal, when there is one
  int slave_ = -1;    // the test's own handle on it, for reading its modes
  termios before_{};  // its modes before the child started
  std::string reported_;
};

// Runs `body` as the foreground job of a new session whose controlling
// terminal is a fresh pseudo-terminal of rows x cols.
void startJob(Child& child, int rows, int cols, const Body& body) {
  child.master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(child.master_, 0);
  ASSERT_EQ(::grantpt(child.master_), 0);
  ASSERT_EQ(::unlockpt(child.master_), 0);
  std::string name = ::ptsname(child.master_);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(child.master_, TIOCSWINSZ, &size);
  child.slave_ = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Read before the fork: the child may take the terminal over at once.
  ASSERT_EQ(::tcgetattr(child.slave_, &child.before_), 0);
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  child.pid_ = ::fork();
  if (child.pid_ == 0) {
    // The session leader plays the shell.
    ::setsid();
    int tty = ::open(name.c_str(), O_RDWR);
    if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(120);
    pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      while (::tcgetpgrp(tty) != ::getpid()) ::usleep(1000);
      for (int fd = 0; fd < 3; ++fd) ::dup2(tty, fd);
      ::close(report[0]);
      body(report[1]);
      testing::endChild(0);
    }
    ::close(report[1]);
    ::setpgid(job, job);
    ::tcsetpgrp(tty, job);
    int status = 0;
    ::waitpid(job, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 121);
  }
  ::close(report[1]);
  child.report_ = report[0];
}

// Runs `body` in a child process in a session of its own, without a
// controlling terminal; `body` sets up the standard streams it needs.
void startDetached(Child& child, const Body& body) {
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  child.pid_ = ::fork();
  if (child.pid_ == 0) {
    ::setsid();
    ::close(report[0]);
    body(report[1]);
    testing::endChild(0);
  }
  ::close(report[1]);
  child.report_ = report[0];
}

termios modesOf(int fd) {
  termios t{};
  ::tcgetattr(fd, &t);
  return t;
}

char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

TEST(PosixTerminal, RunsRawOnTheTerminalAndRestoresIt) {
  Child child;
  startJob(child, 30, 100, [](int report) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    {
      std::unique_ptr<Terminal> t = openConsoleTerminal();
      say(report, "grid=" + std::to_string(t->hasGrid()) + " " + std::to_string(t->rows()) + "x" +
                      std::to_string(t->cols()) + " utf8=" + std::to_string(t->utf8()) +
                      " errcon=" + std::to_string(t->errorIsConsole()) + " ready;");
      std::string in;
      while (in.empty()) t->readKeyboard(in, 5000);
      say(report, "key=" + std::to_string(int(in[0])) + ";");
      std::string more;
      bool woke = t->readKeyboard(more, -1) == ReadStatus::Nothing;
      say(report,
          "woke=" + std::to_string(woke) + " signal=" + std::to_string(t->takeSignal()) + ";");
    }
    say(report, "done;");
  });
  const termios before = child.before_;
  ASSERT_TRUE(child.waitFor("ready;")) << child.reported();
  EXPECT_EQ(child.reported(), "grid=1 30x100 utf8=1 errcon=1 ready;");
  termios raw = modesOf(child.slave_);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);
  EXPECT_EQ(raw.c_cc[VINTR], _POSIX_VDISABLE);
  EXPECT_EQ(raw.c_cc[VQUIT], before.c_cc[VQUIT]);
  say(child.master_, "\x03");  // Ctrl+C: a key, not a signal
  EXPECT_TRUE(child.waitFor("key=3;")) << child.reported();
  say(child.master_, "\x1c");  // the quit key wakes the wait
  EXPECT_TRUE(child.waitFor("woke=1 signal=3;")) << child.reported();
  EXPECT_TRUE(child.waitFor("done;")) << child.reported();
  EXPECT_TRUE(testing::sameModes(modesOf(child.slave_), before));
  EXPECT_EQ(child.exitStatus(), 0);
}

TEST(PosixTerminal, SuspendRestoresAndResumeTakesTheTerminalAgain) {
  Child child;
  startJob(child, 25, 80, [](int report) {
    std::unique_ptr<Terminal> t = openConsoleTerminal();
    say(report, "ready;");
    std::string in;
    while (in.find('x') == std::string::npos) t->readKeyboard(in, -1);
    t.reset();
    say(report, "done;");
  });
  const termios before = child.before_;
  ASSERT_TRUE(child.waitFor("ready;"));
  termios raw = modesOf(child.slave_);
  ASSERT_FALSE(testing::sameModes(raw, before));
  pid_t job = 0;
  ASSERT_EQ(::ioctl(child.master_, TIOCGPGRP, &job), 0);

  say(child.master_, "\x1a");  // the suspend key
  EXPECT_TRUE(eventually([&] { return processState(job) == 'T'; }));
  EXPECT_TRUE(testing::sameModes(modesOf(child.slave_), before));
  ::kill(-job, SIGCONT);
  EXPECT_TRUE(eventually([&] { return testing::sameModes(modesOf(child.slave_), raw); }));
  say(child.master_, "x");
  EXPECT_TRUE(child.waitFor("done;")) << child.reported();
  EXPECT_TRUE(testing::sameModes(modesOf(child.slave_), before));
  EXPECT_EQ(child.exitStatus(), 0);
}

// A terminal that gives no size has the console's 25 x 80; an error
// stream that is not the terminal is not the console.
TEST(PosixTerminal, AnUnknownSizeIsTheDefaultAndAnotherErrorStreamIsNotTheConsole) {
  Child child;
  // The error stream: another terminal, not the run's.
  int other = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::grantpt(other), 0);
  ASSERT_EQ(::unlockpt(other), 0);
  const std::string otherName = ::ptsname(other);
  startJob(child, 0, 0, [&otherName](int report) {
    int elsewhere = ::open(otherName.c_str(), O_WRONLY | O_NOCTTY);
    if (elsewhere < 0 || ::dup2(elsewhere, 2) < 0) return;
    std::unique_ptr<Terminal> t = openConsoleTerminal();
    say(report, std::to_string(t->rows()) + "x" + std::to_string(t->cols()) +
                    " errcon=" + std::to_string(t->errorIsConsole()) + ";");
  });
  EXPECT_TRUE(child.waitFor("25x80 errcon=0;")) << child.reported();
  EXPECT_EQ(child.exitStatus(), 0);
  ::close(other);
}

// Whether the terminal takes UTF-8, by the environment's locale: by the
// locale's own character set where it is installed, else by its name (the
// first of LC_ALL, LC_CTYPE and LANG that is set, without case or "-").
TEST(PosixTerminal, TheLocaleOrItsNameSaysWhetherTheTerminalTakesUtf8) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {"C", nullptr, nullptr, false},
      {"xx_XX.UTF-8", nullptr, nullptr, true},  // not installed: the name decides
      {"xx_XX.ISO-8859-1", nullptr, nullptr, false},
      {nullptr, "xx_XX.Utf8", "xx_XX.ISO-8859-1", true},
      {"", "", "xx_XX.utf-8", true},
      {nullptr, nullptr, "xx_XX", false},
  };
  for (const Case& c : cases) {
    Child child;
    startJob(child, 25, 80, [&c](int report) {
      for (auto [name, value] :
           {std::pair{"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}}) {
        if (value) {
          ::setenv(name, value, 1);
        } else {
          ::unsetenv(name);
        }
      }
      std::unique_ptr<Terminal> t = openConsoleTerminal();
      say(report, "utf8=" + std::to_string(t->utf8()) + ";");
    });
    EXPECT_TRUE(child.waitFor(c.utf8 ? "utf8=1;" : "utf8=0;"))
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-") << ": " << child.reported();
    EXPECT_EQ(child.exitStatus(), 0);
  }
}

// Stopped without the suspend key (SIGSTOP, as a debugger or a job control
// command does) and continued: the run's modes are set again, whatever the
// terminal was given meanwhile.
TEST(PosixTerminal, ContinuedAfterAStopTheRunsModesComeBack) {
  Child child;
  startJob(child, 25, 80, [](int report) {
    std::unique_ptr<Terminal> t = openConsoleTerminal();
    say(report, "ready;");
    std::string in;
    while (in.find('x') == std::string::npos) t->readKeyboard(in, -1);
    t.reset();
    say(report, "done;");
  });
  ASSERT_TRUE(child.waitFor("ready;"));
  const termios raw = modesOf(child.slave_);
  pid_t job = 0;
  ASSERT_EQ(::ioctl(child.master_, TIOCGPGRP, &job), 0);
  ::kill(-job, SIGSTOP);
  EXPECT_TRUE(eventually([&] { return processState(job) == 'T'; }));
  ASSERT_EQ(::tcsetattr(child.slave_, TCSANOW, &child.before_), 0);  // a shell's modes
  ::kill(-job, SIGCONT);
  EXPECT_TRUE(eventually([&] { return testing::sameModes(modesOf(child.slave_), raw); }));
  say(child.master_, "x");
  EXPECT_TRUE(child.waitFor("done;")) << child.reported();
  EXPECT_TRUE(testing::sameModes(modesOf(child.slave_), child.before_));
  EXPECT_EQ(child.exitStatus(), 0);
}

// The mouse reports stop while the run is suspended and start again when it
// is resumed; switched off, they stay off across a suspension.
TEST(PosixTerminal, MouseReportsFollowASuspension) {
  Child child;
  startJob(child, 25, 80, [](int report) {
    std::unique_ptr<Terminal> t = openConsoleTerminal();
    t->setMouseReporting(true);
    say(report, "on;");
    std::string in;
    while (in.find('x') == std::string::npos) t->readKeyboard(in, -1);
    t->setMouseReporting(false);
    say(report, "off;");
    while (in.find('y') == std::string::npos) t->readKeyboard(in, -1);
    t.reset();
    say(report, "done;");
  });
  std::string shown;
  // Takes what the terminal has been sent so far. The resumed child writes
  // when it is next scheduled, so a check for what it sends waits for it.
  auto readShown = [&] {
    char buf[4096];
    pollfd p{child.master_, POLLIN, 0};
    while (::poll(&p, 1, 50) > 0) {
      ssize_t n = ::read(child.master_, buf, sizeof buf);
      if (n <= 0) break;
      shown.append(buf, size_t(n));
    }
  };
  auto count = [&](std::string_view text) {
    size_t n = 0;
    for (size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1)) ++n;
    return n;
  };
  const std::string on = "\x1b[?1000h\x1b[?1006h", off = "\x1b[?1006l\x1b[?1000l";
  pid_t job = 0;
  // The suspend key makes the terminal drop output not yet read (no NOFLSH),
  // so what the child sent before it is read first, up to what it last sent.
  auto suspendAndResume = [&](std::string_view lastSent, size_t times) {
    EXPECT_TRUE(eventually([&] {
      readShown();
      return count(lastSent) >= times;
    }));
    say(child.master_, "\x1a");
    EXPECT_TRUE(eventually([&] { return processState(job) == 'T'; }));
    ::kill(-job, SIGCONT);
    EXPECT_TRUE(eventually([&] { return processState(job) != 'T'; }));
  };
  ASSERT_TRUE(child.waitFor("on;"));
  ASSERT_EQ(::ioctl(child.master_, TIOCGPGRP, &job), 0);
  suspendAndResume(on, 1);
  EXPECT_TRUE(eventually([&] {
    readShown();
    return count(on) >= 2;
  }));
  EXPECT_EQ(count(on), 2u);   // switched on, and again on resuming
  EXPECT_EQ(count(off), 1u);  // on suspending
  say(child.master_, "x");
  ASSERT_TRUE(child.waitFor("off;"));
  suspendAndResume(off, 2);
  say(child.master_, "y");
  EXPECT_TRUE(child.waitFor("done;")) << child.reported();
  // Everything the child sent after its second resumption came before "done;".
  readShown();
  EXPECT_EQ(count(on), 2u);  // not switched on again while off
  EXPECT_EQ(child.exitStatus(), 0);
}

// Without a controlling terminal: standard output is the console, standard
// input the keyboard, there is no mouse, signals still wake a wait, and a
// closed standard output does not kill the program.
TEST(PosixTerminal, WithoutTerminal) {
  int in[2], out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  Child child;
  startDetached(child, [&](int r) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    for (int fd : {in[1], out[0]}) ::close(fd);
    std::unique_ptr<Terminal> t = openConsoleTerminal();
    say(r, "grid=" + std::to_string(t->hasGrid()) + ";");
    t->setMouseReporting(true);  // no terminal, no mouse: nothing is written
    t->writeDevice("shown");
    std::string keys;
    while (keys.size() < 2) t->readKeyboard(keys, 5000);
    say(r, "read=" + keys + " waiting;");
    std::string more;
    bool woke = t->readKeyboard(more, -1) == ReadStatus::Nothing;
    say(r, "woke=" + std::to_string(woke) + " signal=" + std::to_string(t->takeSignal()) + ";");
    ReadStatus status = ReadStatus::Nothing;
    while (status == ReadStatus::Nothing) status = t->readKeyboard(more, 5000);
    say(r, std::string(status == ReadStatus::End ? "end" : "data") + ";");
    t->writeDevice(std::string(100000, 'x'));
    say(r, "alive;");
  });
  for (int fd : {in[0], out[1]}) ::close(fd);
  ASSERT_TRUE(child.waitFor("grid=0;"));
  char buf[16] = {};
  ASSERT_EQ(::read(out[0], buf, 5), 5);
  EXPECT_STREQ(buf, "shown");
  say(in[1], "ab");
  ASSERT_TRUE(child.waitFor("read=ab waiting;")) << child.reported();
  std::this_thread::sleep_for(50ms);
  ::kill(child.pid_, SIGTERM);
  EXPECT_TRUE(child.waitFor("woke=1 signal=15;")) << child.reported();
  ::close(out[0]);
  ::close(in[1]);
  EXPECT_TRUE(child.waitFor("end;alive;")) << child.reported();
  EXPECT_EQ(child.exitStatus(), 0);
}

// The end of the keyboard's input is the end even when it comes with the
// wake-up of a signal already taken (whose wake-up is still unread): here
// standard input is /dev/null, which is always readable and always at its
// end.
TEST(PosixTerminal, TheEndOfInputAfterASignalIsTheEnd) {
  Child child;
  startDetached(child, [](int r) {
    int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, 0) < 0) testing::endChild(10);
    std::unique_ptr<Terminal> t = openConsoleTerminal();
    ::raise(SIGTERM);
    say(r, "signal=" + std::to_string(t->takeSignal()) + ";");
    std::string keys;
    ReadStatus status = ReadStatus::Nothing;
    for (int i = 0; i < 3 && status == ReadStatus::Nothing; ++i) {
      status = t->readKeyboard(keys, 5000);
    }
    say(r, std::string(status == ReadStatus::End ? "end" : "not the end") + ";");
  });
  EXPECT_TRUE(child.waitFor("signal=15;end;")) << child.reported();
  EXPECT_EQ(child.exitStatus(), 0);
}

// A console output that does not block (a pipe its reader left
// non-blocking) still receives every byte: a write that finds the pipe full
// waits until it has room.
TEST(PosixTerminal, AFullNonBlockingOutputGetsEveryByte) {
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  Child child;
  startDetached(child, [&out](int r) {
    ::dup2(out[1], 1);
    ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK);
    for (int fd : {out[0], out[1]}) ::close(fd);
    openConsoleTerminal()->writeDevice(std::string(300000, 'x'));
    say(r, "written;");
  });
  ::close(out[1]);
  std::this_thread::sleep_for(100ms);  // the pipe fills meanwhile
  std::string got;
  char buf[65536];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  ::close(out[0]);
  EXPECT_EQ(got, std::string(300000, 'x'));
  EXPECT_TRUE(child.waitFor("written;")) << child.reported();
  EXPECT_EQ(child.exitStatus(), 0);
}

// A terminal opened and handed back leaves no descriptor open behind it.
TEST(PosixTerminal, HandedBackItLeavesNothingOpen) {
  Child child;
  startDetached(child, [](int r) {
    auto openFiles = [] {
      size_t count = 0;
      for ([[maybe_unused]] const auto& entry :
           std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
      return count;
    };
    const size_t before = openFiles();
    for (int i = 0; i < 10; ++i) openConsoleTerminal().reset();
    say(r, "open=" + std::to_string(openFiles() - before) + ";");
  });
  EXPECT_TRUE(child.waitFor("open=0;")) << child.reported();
  EXPECT_EQ(child.exitStatus(), 0);
}

}  // namespace
}  // namespace kalvoro
