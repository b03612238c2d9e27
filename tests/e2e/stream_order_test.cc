// The built program on inputs where streaming could show: aggregation
// failures found while games stream in, files that end inside a game, games
// whose tags come out of order, Quit at a failure raised after intake, and a
// cancel key while intake counts games. Each case runs the binary and the
// reference path (a table of all games, then the aggregation pass) in
// process, and the streamed run in process with its intake split into tiny
// ranges, and every byte must agree; the order of the failure prompts and
// their answers is checked on its own as well.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/in_directory.h"
#include "support/pty_run.h"
#include "support/reference_pass.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kalvoro::testing {
namespace {

std::string repeat(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * size_t(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string game(const std::string& white, const std::string& black, const std::string& result) {
  return "[White \"" + white + "\"]\r\n[Black \"" + black + "\"]\r\n[Result \"" + result +
         "\"]\r\n[WhiteElo \"2000\"]\r\n[BlackElo \"1800\"]\r\n\r\n1. e4 " + result + "\r\n\r\n";
}

// A long file: Q's Sum passes nine digits at Q's 9961st game (won as Black
// against a rating of 99999); P's 100000th game, without a Black line,
// overflows Games for P and for the blank-named player; then a WhiteElo too
// wide for its field. X, rated 99999 and beaten 10000 times, overflows Diff.
std::string longFile() {
  return repeat("[White \"X\"]\r\n[Black \"Q\"]\r\n[Result \"0-1\"]\r\n[WhiteElo \"99999\"]\r\n",
                10000) +
         repeat("[White \"P\"]\r\n", 100000) + "[White \"Z\"]\r\n[WhiteElo \"123456\"]\r\n" +
         game("Anna", "Bruno", "1-0");
}

// The operations named by the failure prompts of a console, each with the
// key that answered it ("?" when none shows).
std::vector<std::string> promptsAnswered(const std::string& console) {
  std::vector<std::string> seen;
  const std::string mark = "Data width error: ";
  for (size_t at = console.find(mark); at != std::string::npos; at = console.find(mark, at + 1)) {
    size_t name = at + mark.size();
    size_t end = console.find(' ', name);
    size_t close = console.find(") ", end);
    std::string answer = close + 2 < console.size() ? console.substr(close + 2, 1) : "?";
    seen.push_back(console.substr(name, end - name) + ":" + answer);
  }
  return seen;
}

// The error stream without the frame of main, whose line is main.cc's in the
// binary and the test's own in process.
std::string withoutMainFrame(const std::string& err) {
  for (const char* frame : {"\r\nCalled from main(", "main ("}) {
    size_t at = err.rfind(frame);
    if (at != std::string::npos) return err.substr(0, at);
  }
  return err;
}

RunOutcome referenceRun(const std::string& pgn, const std::string& keys, bool terminal) {
  TempDir dir;
  dir.write("g.pgn", pgn);
  for (const char* f : kListingNames) dir.write(f, "earlier run");
  InDirectory in(dir.path());
  GamePass reference = referencePass();
  return runInProcess("g.pgn", keys, terminal, &reference);
}

// The streamed run in process with its intake split into ranges of a few
// reads of a few bytes, on many threads (every boundary a range may have),
// and its count into three parts.
RunOutcome tinySplitRun(const std::string& pgn, const std::string& keys, bool terminal) {
  TempDir dir;
  dir.write("g.pgn", pgn);
  for (const char* f : kListingNames) dir.write(f, "earlier run");
  InDirectory in(dir.path());
  GamePass split = streamedPass({{7, 97, 23, 9}, 3});
  return runInProcess("g.pgn", keys, terminal, &split);
}

struct Case {
  const char* name;
  std::string pgn;
  std::string keys;
  int status;
  std::vector<std::string> prompts;  // operation:answer, in the order shown
};

TEST(StreamOrder, WithoutATerminalEveryByteAsByThePassOverAllGames) {
  const std::string whole = game("Anna", "Bruno", "1-0") + game("bruno", "Carla", "1/2-1/2");
  const Case cases[] = {
      {"aggregation failures after the intake failure, all Default",
       longFile(),
       "ddddd",
       0,
       {"WHITEELO:d", "SUM:d", "GAMES:d", "GAMES:d", "DIFF:d"}},
      {"Quit at the intake failure", longFile(), "q", 1, {"WHITEELO:q"}},
      {"Quit at the first deferred failure", longFile(), "dq", 1, {"WHITEELO:d", "SUM:q"}},
      {"Quit at the last deferred failure",
       longFile(),
       "dddq",
       1,
       {"WHITEELO:d", "SUM:d", "GAMES:d", "GAMES:q"}},
      {"the keyboard ends at a deferred failure",
       longFile(),
       "dd",
       1,
       {"WHITEELO:d", "SUM:d", "GAMES:?"}},
      {"the file ends inside a game",
       whole + "[White \"Eve\"]\r\n[Black \"Anna\"]\r\n[Result \"1-0\"]",
       "",
       0,
       {}},
      {"the file ends inside a tag line of the last game",
       whole + "[White \"Eve\"]\r\n[Bla",
       "",
       0,
       {}},
      {"the last game gives Black before White",
       whole + "[Black \"Carla\"]\r\n[White \"Dario\"]\r\n[Result \"0-1\"]\r\n",
       "",
       0,
       {}},
      {"the last game has no White line",
       whole + "[Black \"Dario\"]\r\n[Result \"0-1\"]\r\n[WhiteElo \"1500\"]\r\n",
       "",
       0,
       {}},
      {"Black and rating lines before any White line",
       "[Black \"Nobody\"]\r\n[BlackElo \"123456\"]\r\n" + whole,
       "",
       0,
       {}},
      {"a rating too wide in the last game, unfinished",
       whole + "[White \"Eve\"]\r\n[BlackElo \"-12345\"]\r\n[Result",
       "d",
       0,
       {"BLACKELO:d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("g.pgn", c.pgn);
    for (const char* f : kListingNames) dir.write(f, "earlier run");
    RunOptions options;
    options.input = c.keys;
    RunResult r = runKalvoro(dir.path(), {"g.pgn"}, options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(promptsAnswered(r.out), c.prompts);
    if (c.status == 1) {
      EXPECT_EQ(dir.read("kalv-alphab.txt"), "earlier run");  // no listing touched
    }

    RunOutcome expected = referenceRun(c.pgn, c.keys, false);
    EXPECT_EQ(r.status, expected.status);
    EXPECT_TRUE(r.out == expected.console) << "console bytes differ";
    EXPECT_EQ(withoutMainFrame(r.err), withoutMainFrame(expected.errors));
    std::string listings;
    for (const char* f : kListingNames) {
      listings += std::string(f) + ":" + (dir.exists(f) ? dir.read(f) : "<none>") + "\n";
    }
    EXPECT_TRUE(listings == expected.listings) << "listing bytes differ";

    RunOutcome split = tinySplitRun(c.pgn, c.keys, false);
    EXPECT_EQ(split.status, expected.status);
    EXPECT_TRUE(split.console == expected.console) << "console bytes differ, tiny ranges";
    EXPECT_EQ(split.errors, expected.errors);
    EXPECT_TRUE(split.listings == expected.listings) << "listing bytes differ, tiny ranges";
  }
}

TEST(StreamOrder, DeferredFailureQuitNamesThePassOverAllGames) {
  TempDir dir;
  dir.write("g.pgn", longFile());
  RunOptions options;
  options.input = "dq";
  RunResult r = runKalvoro(dir.path(), {"g.pgn"}, options);
  EXPECT_EQ(r.status, 1);
  const std::string head =
      "\r\nError DBFNTX/1021  Data width error: SUM\r\nCalled from accumulateGames(";
  EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
  EXPECT_NE(r.err.find(")  \r\nCalled from runSequence("), std::string::npos) << r.err;
  EXPECT_FALSE(dir.exists("kalv-alphab.txt"));
}

// Under a terminal the prompts are boxes: each step waits for the next
// prompt's operation, so a prompt out of order leaves the run waiting.
TEST(StreamOrder, UnderATerminalThePromptsComeInTheSameOrder) {
  struct PtyCase {
    const char* name;
    std::vector<PtyStep> steps;
    int status;
    std::string keysInProcess;
  };
  const PtyCase cases[] = {
      {"all Default",
       {{"WHITEELO", 0, "d"},
        {"SUM", 0, "d"},
        {"GAMES", 0, "d"},
        {"GAMES", 0, "d"},
        {"DIFF", 0, "d"}},
       0,
       "ddddd"},
      {"Quit at a deferred failure", {{"WHITEELO", 0, "d"}, {"SUM", 0, "q"}}, 1, "dq"},
  };
  for (const PtyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("g.pgn", longFile());
    for (const char* f : kListingNames) dir.write(f, "earlier run");
    PtyOptions options;
    options.stderrToPipe = true;
    options.steps = c.steps;
    PtyResult r = runUnderPty(dir.path(), {"g.pgn"}, options);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.stepsDone, c.steps.size());
    EXPECT_EQ(r.status, c.status);

    RunOutcome expected = referenceRun(longFile(), c.keysInProcess, true);
    EXPECT_EQ(r.status, expected.status);
    EXPECT_EQ(withoutMainFrame(r.err), withoutMainFrame(expected.errors));
    std::string listings;
    for (const char* f : kListingNames) listings += std::string(f) + ":" + dir.read(f) + "\n";
    EXPECT_TRUE(listings == expected.listings) << "listing bytes differ";
  }
}

// Alt+C typed with the answer to a prompt in the middle of intake: the next
// check, at the next progress line, ends the run there.
TEST(StreamOrder, CancelKeyWhileIntakeCountsGames) {
  const std::string pgn = repeat(game("Anna", "Bruno", "1-0"), 20000) +
                          "[White \"Z\"]\r\n[WhiteElo \"123456\"]\r\n" +
                          repeat(game("Carla", "Dario", "0-1"), 20000);
  TempDir dir;
  dir.write("g.pgn", pgn);
  PtyOptions options;
  options.stderrToPipe = true;
  options.steps = {{"WHITEELO", 0,
                    "d\x1b"
                    "c"}};
  PtyResult r = runUnderPty(dir.path(), {"g.pgn"}, options);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  const std::string head = "\r\nCancelled at: runIntake (";
  EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
  EXPECT_NE(r.err.find(") in intake.cc\r\nrunSequence ("), std::string::npos) << r.err;
  EXPECT_FALSE(dir.exists("kalv-alphab.txt"));
}

}  // namespace
}  // namespace kalvoro::testing
