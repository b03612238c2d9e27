// Every failure point of a run, once. The fault driver (the program built
// with a plan from the environment, platform/fault_injection.h) makes the
// Nth call of one kind of system call fail, for N = 1, 2, ... until a run
// passes with no failure left to fire; each failure that raises a prompt is
// answered with each choice (Quit, Retry where it is offered, Default). On
// the bundled example and on a file with a failure of its own, without a
// terminal and under a pseudo-terminal. Required everywhere: no crash and no
// hang; the defined failure where there is one (open, read, create and write
// errors with their codes); the terminal's modes restored; every listing
// file either the earlier run's, complete with its end mark, or gone; no
// other file touched. Under Wine the same for the Windows program's fault
// driver (KALVORO_E2E_FAULT_EXE), without a terminal, with the Windows
// errors that show the same codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/pty_run.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kalvoro::testing {
namespace {

const char* const kListings[] = {"kalv-alphab.txt", "kalv-elo.txt", "kalv-kalv.txt",
                                 "kalv-diff.txt"};
const std::string kEarlierListing = "\r\n an earlier run's listing\x1a";
const std::string kNotes = "a file the run has no business with";

// A kind of call, the error it fails with and what the run shows for it:
// a failure prompt whose text names the message and the code, or none.
struct Kind {
  const char* name;
  int error;
  int windowsError;     // a Windows system error code
  const char* message;  // the failure's text up to the file's name; null: no prompt
  const char* code;
  bool retry;  // the prompt offers Retry
};
// Windows: 5 access denied, 31 general failure, 112 disk full, 8 no memory.
// A listing file is made, locked and truncated by one call there: "lock"
// and "truncate" never come.
const Kind kKinds[] = {
    {"open", EACCES, 5, "Open error: g.pgn", "(DOS Error 5)", true},
    {"read", EIO, 31, "Read error: g.pgn", "(DOS Error 31)", true},
    {"create", EACCES, 5, "Create error: kalv-", "(DOS Error 5)", true},
    {"lock", EWOULDBLOCK, 32, "Create error: kalv-", "(DOS Error 32)", true},
    {"truncate", EIO, 31, "Create error: kalv-", "(DOS Error 31)", true},
    {"write", ENOSPC, 112, "Write error: kalv-", "(DOS Error 112)", false},
    {"close", EIO, 31, "Write error: kalv-", "(DOS Error 31)", false},
    {"remove", EIO, 31, nullptr, nullptr, false},
    {"reserve", ENOMEM, 8, nullptr, nullptr, false},
    {"thread", EAGAIN, 8, nullptr, nullptr, false},
    {"terminal", EIO, 31, nullptr, nullptr, false},
    {"keyboard", EIO, 31, nullptr, nullptr, false},
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

struct Outcome {
  int status = -1;
  bool timedOut = false;
  bool fired = false;
  std::string console;  // standard output, or what the terminal received
  std::string err;
  bool modesRestored = true;
  std::vector<std::string> listings;  // "" for a file that is not there
};

// Sets an environment variable for the runs of one test, and puts back what
// it was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct Scenario {
  const char* name;
  std::string game;
  bool large = false;  // run without a terminal only, for the kinds of calls it adds
};

// A file large enough that the run counts on a second thread and makes the
// later listings' orders on one (thousands of games and players), and whose
// tables outgrow their first blocks.
std::string largeFile() {
  std::string out;
  char game[160];
  for (int i = 0; i < 2100; ++i) {
    std::snprintf(game, sizeof game,
                  "[White \"P%04d\"]\r\n[Black \"Q%04d\"]\r\n[Result \"1-0\"]\r\n"
                  "[WhiteElo \"%d\"]\r\n[BlackElo \"1400\"]\r\n\r\n1-0\r\n\r\n",
                  i, i, 1000 + i % 1000);
    out += game;
  }
  return out;
}

Outcome runOnce(const Scenario& scenario, bool terminal, const std::string& plan,
                const std::string& keys) {
  TempDir dir, side;
  dir.write("g.pgn", scenario.game);
  dir.write("notes.txt", kNotes);
  dir.write("kalv-elo.txt", kEarlierListing);
  const std::string report = side.file("report");
  ScopedEnv fault("KALVORO_FAULT", plan);
  ScopedEnv reportTo("KALVORO_FAULT_REPORT", underWine() ? windowsPath(report) : report);
  Outcome o;
  if (terminal) {
    PtyOptions options;
    options.stderrToPipe = true;
    options.timeoutSeconds = 20;
    // Typed once a prompt shows its choices. A failed call of the terminal
    // may lose the prompt's drawing, so the keys then come after a while.
    // When the terminal could not be taken over (its first call failed), the
    // program reads it as it is, a line at a time, as a user would answer:
    // with Enter after the key.
    const bool terminalFails = plan.starts_with("terminal ");
    const bool cooked = plan.starts_with("terminal 1 ");
    if (!keys.empty()) {
      options.steps.push_back(
          {terminalFails ? "" : "Quit", terminalFails ? 300 : 50, keys + (cooked ? "\n" : ""), 0});
    }
    PtyResult r = runUnderPty(dir.path(), {"g.pgn"}, options);
    o.status = r.status;
    o.timedOut = r.timedOut;
    o.console = r.terminal;
    o.err = r.err;
    o.modesRestored = sameModes(r.before, r.after);
  } else {
    RunOptions options;
    options.input = keys;
    options.timeoutSeconds = 20;
    // A Windows run that Wine never started is run again (logged): the
    // program cannot have touched the folder.
    RunResult r = runRetryingUnstartedWine(dir.path(), kalvoroCommand({"g.pgn"}), options,
                                           std::string(scenario.name) + " " + plan);
    o.status = r.status;
    o.timedOut = r.status == 128 + SIGKILL;
    o.console = r.out;
    o.err = r.err;
  }
  o.fired = readFile(report) == "fired";
  for (const char* f : kListings) o.listings.push_back(dir.exists(f) ? dir.read(f) : "");
  // Nothing else touched, nothing else made.
  EXPECT_EQ(dir.read("notes.txt"), kNotes);
  EXPECT_EQ(dir.read("g.pgn"), scenario.game);
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.insert(e.path().filename().string());
  }
  std::set<std::string> allowed = {"g.pgn", "notes.txt"};
  allowed.insert(std::begin(kListings), std::end(kListings));
  for (const std::string& name : names) EXPECT_TRUE(allowed.count(name)) << name;
  return o;
}

// The listing file `name` as a run may leave it: not there, the earlier
// run's, or a complete listing (rows of 53 bytes after CR LF, end mark last),
// and then the clean run's when the run went through without losing data.
void expectSoundListing(const std::string& name, const std::string& got, const std::string& clean,
                        bool mustBeClean) {
  if (got.empty() || (name == "kalv-elo.txt" && got == kEarlierListing)) return;
  ASSERT_EQ(got.size() % 53, 1u) << name << " is no whole listing";
  EXPECT_EQ(got.back(), '\x1a') << name << " has no end mark";
  if (mustBeClean) {
    EXPECT_EQ(got, clean) << name;
  }
}

std::string listingNamedIn(const std::string& text) {
  size_t at = text.find("kalv-");
  return at == std::string::npos ? "" : text.substr(at, text.find(".txt", at) + 4 - at);
}

void checkOutcome(const Kind& kind, const std::string& answer, const Outcome& o,
                  const Outcome& clean) {
  ASSERT_FALSE(o.timedOut) << "hung";
  ASSERT_LT(o.status, 128) << "ended by a signal: " << o.err;
  EXPECT_TRUE(o.modesRestored);
  const bool prompted = o.console.find("DOS Error") != std::string::npos &&
                        clean.console.find("DOS Error") == std::string::npos;
  bool dataLost = true;  // whether a listing may hold less than the clean run's
  if (kind.message != nullptr) {
    ASSERT_TRUE(prompted) << o.console;
    EXPECT_NE(o.console.find(kind.message), std::string::npos) << o.console;
    EXPECT_NE(o.console.find(kind.code), std::string::npos) << o.console;
    if (answer == "q") {
      EXPECT_EQ(o.status, 1);
      EXPECT_NE(o.err.find(kind.message), std::string::npos) << o.err;
      EXPECT_NE(o.err.find(kind.code), std::string::npos) << o.err;
    } else {
      EXPECT_EQ(o.status, 0) << o.err;
      dataLost = answer == "d" && std::string(kind.name) == "read";
    }
    // The listing named by a failed write goes; one that could not be made
    // is left as it was.
    if ((answer == "d" || answer == "q") && std::string(kind.message).ends_with("kalv-")) {
      const std::string failed = listingNamedIn(o.console.substr(o.console.find(kind.message)));
      for (size_t i = 0; i < std::size(kListings); ++i) {
        if (kListings[i] != failed) continue;
        const std::string name = kind.name;
        if (name == "write" || name == "close") {
          EXPECT_EQ(o.listings[i], "") << failed << " was not removed";
        } else {
          EXPECT_EQ(o.listings[i], failed == "kalv-elo.txt" ? kEarlierListing : "") << failed;
        }
      }
    }
  } else if (std::string(kind.name) == "reserve") {
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("out of memory"), std::string::npos) << o.err;
  } else {
    // Nothing the user decides about: a thread that cannot start leaves its
    // work to the main thread, a console or keyboard that fails loses only
    // what it shows or what it would have read.
    EXPECT_FALSE(prompted) << o.console;
    EXPECT_EQ(o.status, clean.status) << o.err;
    dataLost = false;
    if (std::string(kind.name) == "thread") {
      EXPECT_EQ(o.console, clean.console);
      EXPECT_EQ(o.err, clean.err);
    }
  }
  for (size_t i = 0; i < std::size(kListings); ++i) {
    expectSoundListing(kListings[i], o.listings[i], clean.listings[i],
                       !dataLost && o.status == 0 && !(answer == "d" && kind.message));
  }
}

// One test a kind of call, so that they run side by side.
class FailurePoints : public ::testing::TestWithParam<Kind> {};

TEST_P(FailurePoints, EveryCallFailsOnce) {
  const Kind& kind = GetParam();
  if (underEmulator()) GTEST_SKIP() << "the fault driver is this machine's";
  const char* windowsDriver = std::getenv("KALVORO_E2E_FAULT_EXE");
  if (underWine() && !windowsDriver) GTEST_SKIP() << "no KALVORO_E2E_FAULT_EXE";
  ScopedEnv driver(underWine() ? "KALVORO_E2E_EXE" : "KALVORO_E2E_BINARY",
                   underWine() ? windowsDriver : KALVORO_FAULT_DRIVER_BINARY);
  const std::string example = readFile(sourcePath("examples/club.pgn"));
  ASSERT_FALSE(example.empty());
  const std::string wideRating =
      "[White \"Alpha\"]\r\n[Black \"Beta\"]\r\n[Result \"1-0\"]\r\n[WhiteElo \"123456\"]\r\n"
      "\r\n1-0\r\n\r\n" +
      example;
  const Scenario scenarios[] = {{"the bundled example", example},
                                {"a rating too wide", wideRating},
                                {"a large file", largeFile(), true}};
  const std::string kindName = kind.name;
  int runs = 0;
  for (const Scenario& scenario : scenarios) {
    if (scenario.large && kindName != "thread" && kindName != "reserve") continue;
    const bool ownFailure = &scenario == &scenarios[1];
    for (bool terminal : {false, true}) {
      if (terminal && underWine()) continue;  // a pseudo-terminal is no Windows console
      if (terminal && scenario.large) continue;
      const Outcome clean = runOnce(scenario, terminal, "", ownFailure ? "dddd" : "");
      ASSERT_EQ(clean.status, 0) << clean.err;
      {
        for (uint64_t n = 1;; ++n) {
          SCOPED_TRACE(std::string(scenario.name) +
                       (terminal ? ", terminal, " : ", no terminal, ") + kind.name + " call " +
                       std::to_string(n));
          ASSERT_LT(n, 500u) << "no end to the calls";
          const std::string plan = std::string(kind.name) + " " + std::to_string(n) + " " +
                                   std::to_string(underWine() ? kind.windowsError : kind.error);
          // With a failure of the file's own, which prompt a key answers
          // depends on the order of the two: every prompt gets the same
          // answer, and only the rules that hold for every answer apply.
          Outcome first = runOnce(scenario, terminal, plan, ownFailure ? "ddddd" : "qdddd");
          ++runs;
          if (!first.fired) {
            // No call left to fail: the run is the clean one.
            EXPECT_EQ(first.status, clean.status);
            EXPECT_EQ(first.listings, clean.listings);
            // The large file is here for calls the small ones never make:
            // the counting thread and the four listing orders' threads.
            if (scenario.large) {
              EXPECT_GE(n, kindName == "thread" ? 6u : 2u);
            }
            break;
          }
          if (ownFailure) {
            for (const char* keys : {"ddddd", "qqqqq"}) {
              const Outcome o = keys[0] == 'd' ? first : runOnce(scenario, terminal, plan, keys);
              ASSERT_FALSE(o.timedOut) << "hung";
              ASSERT_LT(o.status, 128) << "ended by a signal: " << o.err;
              EXPECT_TRUE(o.modesRestored);
              for (size_t i = 0; i < std::size(kListings); ++i) {
                expectSoundListing(kListings[i], o.listings[i], clean.listings[i], false);
              }
            }
            ++runs;
            continue;
          }
          checkOutcome(kind, "q", first, clean);
          if (kind.message == nullptr) continue;
          if (kind.retry) {
            checkOutcome(kind, "r", runOnce(scenario, terminal, plan, "rdddd"), clean);
            ++runs;
          }
          checkOutcome(kind, "d", runOnce(scenario, terminal, plan, "ddddd"), clean);
          ++runs;
        }
      }
    }
  }
  RecordProperty("runs", runs);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FailurePoints, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kalvoro::testing
