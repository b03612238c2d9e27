/*
 * Checks the failure texts, the choices of each kind and the way raiseFailure turns keys into
 * answers. The prompt tests load a FakeConsole with keys, raise a failure and compare what was
 * shown with what reached the error stream. The fake is not passed to raiseFailure, which gets its
 * console by itself, so it has to exist before the failure is raised. Quit is tested through a
 * nested call, because its output includes the chain of traced callers.
 */
#include "console/run_failure.h"

#include <gtest/gtest.h>

#include <tuple>

#include "console/call_chain.h"
#include "console/run_exit.h"
#include "support/fake_console.h"

namespace kalvoro {
namespace {

using testing::FakeConsole;

// Compares whole strings, since the two blanks before the description and the capitals of the
// field name are part of the text. The last check uses ` and {, the neighbours of a and z in
// ASCII, to catch a range that is one too wide.
TEST(RunFailureTest, MessagesOfEveryFailure) {
  struct Case {
    RunFailure failure;
    std::string message;
    std::string osText;
  };
  const Case cases[] = {
      {dataWidthFailure("WhiteElo"), "Error DBFNTX/1021  Data width error: WHITEELO", ""},
      {fileFailure(FailureKind::Create, "kalv-alphab.txt", 5),
       "Error TERM/2015  Create error: kalv-alphab.txt", "(DOS Error 5)"},
      {fileFailure(FailureKind::Write, "kalv-elo.txt", 112),
       "Error TERM/2016  Write error: kalv-elo.txt", "(DOS Error 112)"},
      {fileFailure(FailureKind::Open, "games.pgn", 2), "Error BASE/2010  Open error: games.pgn",
       "(DOS Error 2)"},
      {fileFailure(FailureKind::Read, "games.pgn", 31), "Error BASE/2011  Read error: games.pgn",
       "(DOS Error 31)"},
      {failureOf(FailureKind::ZeroDivisor), "Error BASE/1340  Zero divisor: /", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureMessage(c.failure), c.message);
    EXPECT_EQ(osErrorText(c.failure), c.osText);
  }
  // 17 characters for "Error DBFNTX/1021", 2 blanks, 16 for the description, 2 for the colon and
  // blank, and 8 for the field name.
  EXPECT_EQ(failureMessage(dataWidthFailure("WhiteElo")).size(), 45u);
  RunFailure warning = dataWidthFailure("Kalv");
  warning.severity = Severity::Warning;
  EXPECT_EQ(failureMessage(warning), "Warning DBFNTX/1021  Data width error: KALV");
  // Every small letter in capitals, and nothing else changed.
  EXPECT_EQ(failureMessage(dataWidthFailure("az_AZ09{`")),
            "Error DBFNTX/1021  Data width error: AZ_AZ09{`");
}

// Each kind's choices besides Quit, and its general code.
TEST(RunFailureTest, EachKindOffersItsChoices) {
  struct Case {
    FailureKind kind;
    int genCode;
    bool canRetry, canDefault, canSubstitute;
  };
  const Case cases[] = {
      {FailureKind::DataWidth, 34, false, true, false},
      {FailureKind::ZeroDivisor, 5, false, false, true},
      {FailureKind::Create, 20, true, true, false},
      {FailureKind::Write, 19, false, true, false},
      {FailureKind::Open, 21, true, true, false},
      {FailureKind::Read, 22, true, true, false},
  };
  for (const Case& c : cases) {
    RunFailure f = failureOf(c.kind);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.genCode, c.genCode);
    // The three flags are compared as one tuple, and the message names the kind that differs.
    EXPECT_EQ(std::tie(f.canRetry, f.canDefault, f.canSubstitute),
              std::tie(c.canRetry, c.canDefault, c.canSubstitute))
        << failureMessage(f);
  }
}

TEST(RunFailureTest, ZeroDivisorGivesZeroWithoutPrompt) {
  // The zero divisor is answered before raiseFailure asks for the console, so nothing may be
  // shown.
  FakeConsole fake;
  EXPECT_EQ(divide(7, 0), 0);
  EXPECT_EQ(divide(-7, 2), -3.5);
  EXPECT_EQ(fake.shown(), "");
}

TEST(RunFailureTest, LinePromptAnswers) {
  struct Case {
    RunFailure failure;
    std::string keys;
    FailureChoice choice;
    std::string shown;
  };
  // The choices in brackets follow the flags of the failure: no Retry here, so the key r is
  // ignored below, while the Create text offers all three. The ";" that joins the message and the
  // system text appears as a line break.
  const std::string width = "Error DBFNTX/1021  Data width error: WHITEELO (Quit, Default) ";
  const std::string create =
      "Error TERM/2015  Create error: kalv-elo.txt\r\n(DOS Error 5) (Quit, Retry, Default) ";
  const Case cases[] = {
      {dataWidthFailure("WhiteElo"), "d", FailureChoice::Default, width + "d"},
      {dataWidthFailure("WhiteElo"), "D", FailureChoice::Default, width + "D"},
      {dataWidthFailure("WhiteElo"), "xr\x03 D", FailureChoice::Default,
       width + "D"},  // others ignored
      {dataWidthFailure("WhiteElo"),
       "\x1b"
       "d",
       FailureChoice::Default, width + width + "d"},  // Esc shows it again
      {fileFailure(FailureKind::Create, "kalv-elo.txt", 5), "r", FailureChoice::Retry,
       create + "r"},
      {fileFailure(FailureKind::Create, "kalv-elo.txt", 5), "zd", FailureChoice::Default,
       create + "d"},
  };
  for (const Case& c : cases) {
    FakeConsole fake;
    fake.keys() = c.keys;
    // raiseFailure takes a reference it may change (it counts tries), so the const case is copied
    // first.
    RunFailure failure = c.failure;
    EXPECT_EQ(raiseFailure(failure).choice, c.choice) << c.keys;
    EXPECT_EQ(fake.shown(), c.shown) << c.keys;
    // Only Quit writes to the error stream.
    EXPECT_EQ(fake.errors(), "");
  }
}

void failDeep() {
  KALVORO_TRACE("failDeep");
  RunFailure failure = fileFailure(FailureKind::Create, "kalv-alphab.txt", 5);
  // The answer is dropped because the callers give keys that end in Quit, which throws.
  raiseFailure(failure);
}

TEST(RunFailureTest, QuitWritesMessageAndCallChainAndEndsWithStatusOne) {
  // Neither x, y nor z picks a choice, so "xyz" runs out just as the empty input does, and both
  // end as Quit.
  for (std::string keys : {"q", "", "xyz"}) {  // q, or input that ends first
    FakeConsole fake;
    fake.keys() = keys;
    KALVORO_TRACE("outer");
    // Holds the line of the KALVORO_AT() call, which the chain must report for "outer". It is
    // computed as __LINE__ - 1, so the two statements must stay on adjacent lines.
    int line = 0;
    try {
      KALVORO_AT();
      line = __LINE__ - 1;
      failDeep();
      FAIL() << "Quit returned";
    } catch (const RunExit& exit) {
      EXPECT_EQ(exit.status, 1);
    }
    const std::string& err = fake.errors();
    std::string expected =
        "\r\nError TERM/2015  Create error: kalv-alphab.txt (DOS Error 5)\r\nCalled from failDeep(";
    // Only the start is compared, up to the bracket, so the line number reported for failDeep is
    // left open.
    EXPECT_EQ(err.substr(0, expected.size()), expected) << err;
    EXPECT_NE(err.find("\r\nCalled from outer(" + std::to_string(line) + ")  "), std::string::npos)
        << err;
    EXPECT_EQ(err.substr(err.size() - 2), "  ");  // nothing after the last line
    EXPECT_NE(fake.shown().find("(DOS Error 5) (Quit, Retry, Default) "), std::string::npos);
  }
}

TEST(RunFailureTest, RetryCountsTries) {
  FakeConsole fake;
  fake.keys() = "r";
  // The same object is raised twice, because the count lives in it. It goes to 1 with Retry and to
  // 2 with Default, as the answer does not matter to the count.
  RunFailure failure = fileFailure(FailureKind::Create, "f", 5);
  raiseFailure(failure);
  fake.keys() = "d";
  raiseFailure(failure);
  EXPECT_EQ(failure.tries, 2);
}

}  // namespace
}  // namespace kalvoro
