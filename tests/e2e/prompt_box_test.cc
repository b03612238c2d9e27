// The failure prompt as a person at an 80 x 25 terminal meets it: a rating
// too wide for its field, answered with keys and the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pty_run.h"
#include "support/run_binary.h"
#include "support/screen_image.h"
#include "support/temp_dir.h"

namespace kalvoro::testing {
namespace {

// Plays a PGN game whose WhiteElo has six digits to the program on a pseudo-terminal and answers
// the failure prompt this raises. runWithAnswers writes the game and queues one step for each
// answer. The tests then check the exit status, the error stream and the terminal bytes.
// ScreenImage replays those bytes, so a prefix of them gives the screen at an earlier moment. Rows
// and columns passed to span count from 0.
const std::string kMessage = "Error DBFNTX/1021  Data width error: WHITEELO";

const char* const kGame =
    "[Event \"Club\"]\n"
    "[White \"Alpha, Ann\"]\n"
    "[Black \"Beta, Bob\"]\n"
    "[Result \"1-0\"]\n"
    "[WhiteElo \"123456\"]\n"
    "[BlackElo \"2000\"]\n"
    "\n"
    "1. e4 e5 1-0\n";

// Runs on the game above; each entry of `answers` is typed once the prompt
// has been shown (again).
PtyResult runWithAnswers(const TempDir& dir, const std::vector<std::string>& answers,
                         PtyOptions options = {}) {
  // The game must have CR LF line ends, as lines ended by LF alone yield no players and so no
  // prompt. Standard error goes to a pipe so that the quit message, which repeats kMessage, stays
  // out of the terminal bytes.
  dir.write("game.pgn", toCrlf(kGame));
  options.stderrToPipe = true;
  for (const std::string& keys : answers) options.steps.push_back({kMessage, 0, keys, 0});
  return runUnderPty(dir.path(), {"game.pgn"}, options);
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The cells of a screen row, one UTF-8 character each.
std::vector<std::string> cells(const std::string& row) {
  // A byte of the form 10xxxxxx continues the character before it: "┌" is E2 94 8C, so E2 opens a
  // cell and the other two bytes join it.
  std::vector<std::string> out;
  for (unsigned char c : row) {
    if ((c & 0xC0) == 0x80 && !out.empty()) {
      out.back() += char(c);
    } else {
      out.emplace_back(1, char(c));
    }
  }
  return out;
}

std::string span(const ScreenImage& screen, int row, int from, int length) {
  std::vector<std::string> all = cells(screen.row(row));
  std::string out;
  for (int c = from; c < from + length; ++c) out += all.at(size_t(c));
  return out;
}

TEST(PromptBox, AnswersFromTheKeyboardAndTheMouse) {
  if (underWine()) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    int status;
    std::string errStart;  // the error stream begins with this
    size_t prompts;
    bool listings;
  };
  const std::string quitLines = "\r\n" + kMessage + "\r\nCalled from ";
  // With two choices, two Tabs come back to Quit. Esc and "q" are separate steps because sent
  // together they would read as Alt+Q. The click at 41;14 counts from 1, so it hits column 40 of
  // row 13, the D of Default.
  const Case cases[] = {
      {"d picks Default", {"d"}, 0, "", 1, true},
      {"Right arrow and Enter", {"\x1b[C\r"}, 0, "", 1, true},
      {"Tab twice wraps to Quit", {"\t\t\r"}, 1, quitLines, 1, false},
      {"Esc shows the prompt again", {"\x1b", "q"}, 1, quitLines, 2, false},
      {"click on Default", {"\x1b[<0;41;14M\x1b[<0;41;14m"}, 0, "", 1, true},
      {"Alt+C cancels",
       {"\x1b"
        "c"},
       0,
       "\r\nCancelled at: ",
       1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PtyResult r = runWithAnswers(dir, c.answers);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.stepsDone, c.answers.size());
    if (c.errStart.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
    }
    EXPECT_EQ(count(r.terminal, kMessage), c.prompts);
    EXPECT_EQ(dir.exists("kalv-alphab.txt"), c.listings);
    // The terminal is left as it was found.
    EXPECT_TRUE(sameModes(r.before, r.after));
    ScreenImage screen(25, 80);
    screen.feed(r.terminal);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_FALSE(screen.mouseReporting());
  }
}

TEST(PromptBox, DrawnWhereTheLayoutSaysAndRemovedAfterwards) {
  if (underWine()) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  TempDir dir;
  PtyResult r = runWithAnswers(dir, {"q"});
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 1);
  const std::string& bytes = r.terminal;
  // The byte stream is cut at two marks: before the cursor is hidden, nothing of the box is drawn;
  // when the mouse is switched on, all of it is.
  const size_t promptStart = bytes.find("\x1b[?25l");             // the cursor is hidden first
  const size_t waiting = bytes.find("\x1b[?1000h", promptStart);  // mouse on: box complete
  ASSERT_NE(promptStart, std::string::npos);
  ASSERT_NE(waiting, std::string::npos);

  ScreenImage before(25, 80), during(25, 80), after(25, 80);
  before.feed(std::string_view(bytes).substr(0, promptStart));
  during.feed(std::string_view(bytes).substr(0, waiting));
  after.feed(bytes);

  // The box is the 45 characters of kMessage plus a border and three blanks on either side, 53
  // columns in all. Centred in 80 columns it starts at (80 - 53) / 2 = 13 and ends at 65.
  EXPECT_EQ(span(during, 10, 13, 2), "┌─");
  EXPECT_EQ(span(during, 10, 64, 2), "─┐");
  EXPECT_EQ(span(during, 11, 13, 4), "│   ");
  EXPECT_EQ(span(during, 11, 17, int(kMessage.size())), kMessage);
  EXPECT_EQ(span(during, 13, 31, 16), " Quit    Default");
  EXPECT_EQ(span(during, 14, 13, 1), "└");
  EXPECT_EQ(span(during, 14, 65, 1), "┘");
  EXPECT_EQ(span(during, 9, 13, 53), span(before, 9, 13, 53));  // nothing above
  EXPECT_FALSE(during.cursorVisible());

  // The whole screen can be compared because the quit message went to the pipe.
  EXPECT_EQ(after.text(), before.text());
  EXPECT_EQ(after.cursorRow(), before.cursorRow());
  EXPECT_EQ(after.cursorCol(), before.cursorCol());
  EXPECT_TRUE(after.cursorVisible());
}

TEST(PromptBox, SmallTerminalGetsTheLineForm) {
  if (underWine()) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  TempDir dir;
  PtyOptions options;
  // The box takes five rows, 10 to 14 above, so four rows cannot hold it.
  options.rows = 4;
  PtyResult r = runWithAnswers(dir, {"d"}, options);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.terminal.find(kMessage + " (Quit, Default) d"), std::string::npos);
  EXPECT_EQ(r.terminal.find("\x1b[?1000h"), std::string::npos);
}

}  // namespace
}  // namespace kalvoro::testing
