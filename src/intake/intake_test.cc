#include "intake/intake.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "console/run_exit.h"
#include "console/run_failure.h"
#include "platform/os_error.h"
#include "support/fake_console.h"
#include "support/temp_dir.h"
#include "support/test_sources.h"

namespace kalvoro {
namespace {

using testing::FakeConsole;
using testing::ScriptedSource;
using testing::TempDir;

std::string repeatLines(size_t count, bool lastHasCrLf = true) {
  std::string bytes;
  for (size_t i = 1; i <= count; ++i) bytes += "L" + std::to_string(i) + "\r\n";
  if (!lastHasCrLf && count > 0) bytes.resize(bytes.size() - 2);
  return bytes;
}

TEST(IntakeTest, ProgressLineEveryHundredThousandLines) {
  struct Case {
    size_t lines;
    bool lastHasCrLf;
    uint64_t delivered;
    std::string shown;
  };
  const Case cases[] = {
      {0, true, 0, ""},
      {99999, true, 99999, ""},
      {100000, true, 100000, "\r\nProcessing lines:  100000"},
      {100000, false, 99999, ""},
      {250000, true, 250000, "\r\nProcessing lines:  100000\r\nProcessing lines:  200000"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    dir.write("games.pgn", repeatLines(c.lines, c.lastHasCrLf));
    FakeConsole fake;
    uint64_t seen = 0;
    bool lineInOrder = true;
    std::string shownAtLine100000;
    uint64_t count = runIntake(dir.file("games.pgn"), [&](std::string_view line) {
      ++seen;
      lineInOrder = lineInOrder && line == "L" + std::to_string(seen);
      if (seen == 100000) shownAtLine100000 = fake.shown();
    });
    EXPECT_EQ(count, c.delivered) << c.lines;
    EXPECT_EQ(seen, c.delivered) << c.lines;
    EXPECT_TRUE(lineInOrder) << c.lines;
    EXPECT_EQ(fake.shown(), c.shown) << c.lines;
    if (c.delivered >= 100000) {
      EXPECT_EQ(shownAtLine100000, "\r\nProcessing lines:  100000");
    }
  }
}

TEST(IntakeTest, CancelKeyChecked) {
  struct Case {
    int readsBeforeKeys;  // keyboard reads that find nothing before Alt+C arrives
    uint64_t linesSeen;
  };
  const Case cases[] = {
      {0, 0},      // at the start, before the first line
      {1, 99999},  // at the first progress line
  };
  TempDir dir;
  dir.write("games.pgn", repeatLines(150000));
  for (const Case& c : cases) {
    FakeConsole fake;
    fake.terminal().deliverAfterReads = c.readsBeforeKeys;
    fake.keys() =
        "\x1b"
        "c";
    uint64_t seen = 0;
    try {
      runIntake(dir.file("games.pgn"), [&](std::string_view) { ++seen; });
      ADD_FAILURE() << "no cancel";
    } catch (const RunExit& exit) {
      EXPECT_EQ(exit.status, 0);
    }
    EXPECT_EQ(seen, c.linesSeen);
    EXPECT_EQ(fake.errors().rfind("\r\nCancelled at: runIntake (", 0), 0u) << fake.errors();
  }
}

// A name that passes the file test but cannot be opened: a file nobody may
// read, or (as root, who may read anything, and on Windows, where no
// permission takes reading away) a wildcard name. POSIX looks for the
// literal name, which does not exist (2); Windows refuses such a name (123).
std::pair<std::string, int> unopenableName(const TempDir& dir) {
  dir.write("locked.pgn", "[White \"A\"]\r\n");
  std::filesystem::permissions(dir.file("locked.pgn"), std::filesystem::perms::none);
  if (!std::ifstream(dir.file("locked.pgn"))) return {dir.file("locked.pgn"), 5};
#ifdef _WIN32
  return {dir.file("*.pgn"), 123};
#else
  return {dir.file("*.pgn"), 2};
#endif
}

TEST(IntakeTest, OpenFailureAnswered) {
  TempDir dir;
  auto [name, osCode] = unopenableName(dir);
  const std::string prompt = "Error BASE/2010  Open error: " + name + "\r\n(DOS Error " +
                             std::to_string(osCode) + ") (Quit, Retry, Default) ";
  struct Case {
    std::string keys;
    std::string shown;
  };
  const Case cases[] = {
      {"d", prompt + "d"},
      {"rD", prompt + "r" + prompt + "D"},
  };
  for (const Case& c : cases) {
    FakeConsole fake;
    fake.keys() = c.keys;
    int lines = 0;
    EXPECT_EQ(runIntake(name, [&](std::string_view) { ++lines; }), 0u) << c.keys;
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(fake.shown(), c.shown) << c.keys;
  }

  FakeConsole fake;
  fake.keys() = "q";
  try {
    runIntake(name, [](std::string_view) {});
    ADD_FAILURE() << "Quit did not end the run";
  } catch (const RunExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  const std::string message = "\r\nError BASE/2010  Open error: " + name + " (DOS Error " +
                              std::to_string(osCode) + ")\r\nCalled from runIntake(";
  EXPECT_EQ(fake.errors().substr(0, message.size()), message);
}

TEST(IntakeTest, RetriedOpenReadsTheFile) {
  FakeConsole fake;
  fake.keys() = "r";
  int opens = 0;
  std::vector<std::string> lines;
  auto opener = [&](const std::string&) -> OpenResult {
    if (++opens == 1) return {nullptr, EBUSY};
    return {std::make_unique<ScriptedSource>("a\r\nb\r\n"), 0};
  };
  EXPECT_EQ(runIntake(
                "games.pgn", [&](std::string_view l) { lines.emplace_back(l); }, opener),
            2u);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
  // The code shown is the platform's for the error (32 for EBUSY on POSIX).
  EXPECT_EQ(fake.shown(), "Error BASE/2010  Open error: games.pgn\r\n(DOS Error " +
                              std::to_string(osErrorCode(EBUSY, FileOp::Open)) +
                              ") (Quit, Retry, Default) r");
}

TEST(IntakeTest, ReadFailureAnswered) {
  const std::string bytes = "one\r\ntwo\r\nthr|ee\r\nfour\r\n";
  // The code shown is the platform's for the read error (31 for EIO on POSIX).
  const std::string code = std::to_string(osErrorCode(EIO, FileOp::Other));
  const std::string prompt =
      "Error BASE/2011  Read error: games.pgn\r\n(DOS Error " + code + ") (Quit, Retry, Default) ";
  struct Case {
    std::string keys;
    int failures;
    std::vector<std::string> lines;
    std::string shown;
  };
  const Case cases[] = {
      {"d", 1, {"one", "two"}, prompt + "d"},
      {"rd", 2, {"one", "two"}, prompt + "r" + prompt + "d"},
      {"r", 1, {"one", "two", "thr|ee", "four"}, prompt + "r"},
  };
  for (const Case& c : cases) {
    FakeConsole fake;
    fake.keys() = c.keys;
    auto opener = [&](const std::string&) -> OpenResult {
      auto source = std::make_unique<ScriptedSource>(bytes);
      source->failAt(bytes.find('|'), EIO, c.failures);
      return {std::move(source), 0};
    };
    std::vector<std::string> lines;
    uint64_t count = runIntake(
        "games.pgn", [&](std::string_view l) { lines.emplace_back(l); }, opener);
    EXPECT_EQ(count, c.lines.size()) << c.keys;
    EXPECT_EQ(lines, c.lines) << c.keys;
    EXPECT_EQ(fake.shown(), c.shown) << c.keys;
  }

  FakeConsole fake;
  fake.keys() = "q";
  auto opener = [&](const std::string&) -> OpenResult {
    auto source = std::make_unique<ScriptedSource>(bytes);
    source->failAt(bytes.find('|'), EIO);
    return {std::move(source), 0};
  };
  try {
    runIntake(
        "games.pgn", [](std::string_view) {}, opener);
    ADD_FAILURE() << "Quit did not end the run";
  } catch (const RunExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  const std::string message = "\r\nError BASE/2011  Read error: games.pgn (DOS Error " + code +
                              ")\r\nCalled from runIntake(";
  EXPECT_EQ(fake.errors().substr(0, message.size()), message);
}

// With a marker, only the marked lines reach the action, and the console
// must show what it shows when every line does and the action passes over
// the others: progress lines, what the action writes and read failures, in
// the same order, and the same count of lines.
TEST(IntakeTest, MarkedLinesShowWhatEveryLineShows) {
  const LineMarker marker{'[', {{{'W', 'x'}, {'W', 'x'}, {'W', 'x'}, {'W', 'x'}}}};
  // Marked lines now and then and at progress counts; and marked lines at
  // the first line and line 200000 only, whose count passes two progress
  // counts at once and lands on the second.
  const std::function<bool(size_t)> tagged[] = {
      [](size_t i) { return i % 9999 == 0 || i == 100000 || i == 200000 || i == 200001; },
      [](size_t i) { return i == 1 || i == 200000 || i == 200001; },
  };
  for (const auto& tag : tagged) {
    std::string bytes;
    for (size_t i = 1; i <= 230000; ++i) {
      bytes += (tag(i) ? "[Wx" : "L") + std::to_string(i) + "\r\n";
    }
    const size_t failAt = bytes.find("\r\n[Wx200001") + 1;  // between the CR and LF
    struct Case {
      std::string keys;
      int failures;
    };
    const Case cases[] = {{"", 0}, {"r", 1}, {"rrd", 3}, {"d", 1}};
    for (const Case& c : cases) {
      auto run = [&](const LineMarker* withMarker) {
        FakeConsole fake;
        fake.keys() = c.keys;
        auto opener = [&](const std::string&) -> OpenResult {
          auto source = std::make_unique<ScriptedSource>(bytes, std::vector<size_t>{70000, 12345});
          if (c.failures > 0) source->failAt(failAt, EIO, c.failures);
          return {std::move(source), 0};
        };
        uint64_t count = runIntake(
            "games.pgn",
            [](std::string_view line) {
              if (line.starts_with("[Wx")) writeLine({"tag", line});
            },
            opener, withMarker);
        return fake.shown() + "\ncount " + std::to_string(count);
      };
      EXPECT_EQ(run(&marker), run(nullptr)) << c.keys;
    }
  }
}

// Quit at a failure an action raises ends the run with the call chain of the
// place the action is called from, whether the line is the one whose count
// is due a progress line or comes after passed lines that were: the same as
// when every line is read.
TEST(IntakeTest, QuitAtAMarkedLineNamesThePlaceEveryLineWouldName) {
  const LineMarker marker{'[', {{{'W', 'x'}, {'W', 'x'}, {'W', 'x'}, {'W', 'x'}}}};
  std::string bytes;
  for (size_t i = 1; i <= 210000; ++i) {
    bool tag = i == 100005 || i == 200000;
    bytes += (tag ? "[Wx" : "L") + std::to_string(i) + "\r\n";
  }
  for (std::string_view failing : {"[Wx100005", "[Wx200000"}) {
    auto run = [&](const LineMarker* withMarker) {
      FakeConsole fake;
      fake.keys() = "q";
      auto opener = [&](const std::string&) -> OpenResult {
        return {std::make_unique<ScriptedSource>(bytes), 0};
      };
      auto action = [&](std::string_view line) {
        if (line != failing) return;
        RunFailure failure = dataWidthFailure("WhiteElo");
        raiseFailure(failure);
      };
      EXPECT_THROW(runIntake("games.pgn", action, opener, withMarker), RunExit);
      return fake.shown() + "\nerrors " + fake.errors();
    };
    std::string everyLine = run(nullptr);
    EXPECT_NE(everyLine.find("Called from runIntake("), std::string::npos);
    EXPECT_EQ(run(&marker), everyLine) << failing;
  }
}

}  // namespace
}  // namespace kalvoro
