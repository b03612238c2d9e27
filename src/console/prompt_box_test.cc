/*
 * Checks the failure prompt's box in two stages: first the pure functions that break the message,
 * place the box and find a clicked choice, then boxPrompt itself on a fake console with scripted
 * keys. The prompt tests judge what was sent to the device, either by replaying the bytes into a
 * ScreenImage or by looking for the sequences that must end a prompt. Both stages share the
 * messages and choice lists below, so the cells expected on the screen are those of the geometry
 * table.
 */
#include "console/prompt_box.h"

#include <gtest/gtest.h>

#include <memory>

#include "console/console.h"
#include "console/failure_prompt.h"
#include "console/run_exit.h"
#include "support/fake_console.h"
#include "support/fake_terminal.h"
#include "support/screen_image.h"

namespace kalvoro {
namespace {

const std::string kWhiteElo = "Error DBFNTX/1021  Data width error: WHITEELO";
const std::string kReadOnly = "Error TERM/2015  Create error: kalv-alphab.txt;(DOS Error 5)";
// The order matters, since boxPrompt returns an index into the list: Default is 1 here and 2 in
// kAllThree.
const std::vector<std::string> kQuitDefault{"Quit", "Default"};
const std::vector<std::string> kAllThree{"Quit", "Retry", "Default"};

TEST(BreakMessage, SplitsAtSemicolonsAndBreaksByWidth) {
  // 20 columns: lines longer than 12 are broken; 16 is the usable width.
  struct Case {
    const char* name;
    std::string message;
    std::vector<std::string> lines;
  };
  // A blank may be the 13th character, because it is dropped and leaves a line of 12. The cases
  // ending in "pq" and "p" differ by one character: 17 exceeds the usable 16 and breaks at the
  // first blank, while 16 fits and, with no blank among its first 13 characters, stays whole.
  const Case cases[] = {
      {"semicolons", "ab;;cd", {"ab", "", "cd"}},
      {"exactly the break width", "abcdefghijkl", {"abcdefghijkl"}},
      {"last blank within width + 1", "aaaa bbbb cccc dddd", {"aaaa bbbb", "cccc dddd"}},
      {"blank just past the width", "abcdefghijkl mnop", {"abcdefghijkl", "mnop"}},
      {"the last of two blanks, just past the width",
       "ab cdefghijk lmnop",
       {"ab cdefghijk", "lmnop"}},
      {"the last of two blanks, at the width", "ab cdefghij klmnop", {"ab cdefghij", "klmnop"}},
      {"rest broken again",
       "aaaa bbbb cccc dddd eeee ffff",
       {"aaaa bbbb", "cccc dddd", "eeee ffff"}},
      {"first blank within usable + 1", "abcdefghijklmn pq", {"abcdefghijklmn", "pq"}},
      {"first blank just past usable", "abcdefghijklmnop qrs", {"abcdefghijklmnop", "qrs"}},
      {"no blank: cut after usable",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       {"ABCDEFGHIJKLMNOP", "QRSTUVWXYZ"}},
      {"no early blank, fits: whole", "abcdefghijklmn p", {"abcdefghijklmn p"}},
  };
  for (const Case& c : cases) EXPECT_EQ(breakMessage(c.message, 20), c.lines) << c.name;
}

TEST(LayoutBox, Geometry) {
  struct Case {
    const char* name;
    std::string message;
    std::vector<std::string> choices;
    int rows, cols;
    // The box measures textWidth + 4 columns by lineCount + 4 rows and is centred, halves rounded
    // down. In the first case 53 columns start at (80 - 53) / 2 = 13 and 5 rows at (25 - 5) / 2 =
    // 10.
    int lineCount, textWidth, choicesWidth, top, left, bottom, right;
    // Lines are centred with halves rounded up: "(DOS Error 5)" leaves 46 - 13 = 33 spare columns,
    // so it starts 17 past the text's left edge at 17, in column 34.
    std::vector<BoxText> drawn;
    // Each choice takes its length + 4 columns, so Quit at 31 puts Default at 31 + 8 = 39.
    std::vector<int> choiceCols;  // leading blanks, all on row bottom - 1
  };
  const Case cases[] = {
      {"data width, 80 x 25",
       kWhiteElo,
       kQuitDefault,
       25,
       80,
       1,
       49,
       19,
       10,
       13,
       14,
       65,
       {{11, 17, kWhiteElo}},
       {31, 39}},
      {"two lines, three choices",
       kReadOnly,
       kAllThree,
       25,
       80,
       2,
       46,
       28,
       9,
       15,
       14,
       64,
       {{10, 17, "Error TERM/2015  Create error: kalv-alphab.txt"}, {11, 34, "(DOS Error 5)"}},
       {27, 35, 44}},
      {"broken at a blank",
       kWhiteElo,
       kQuitDefault,
       12,
       40,
       2,
       23,
       19,
       3,
       6,
       8,
       32,
       {{4, 8, "Error DBFNTX/1021  Data"}, {5, 9, "width error: WHITEELO"}},
       {11, 19}},
      {"long word without blank",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       kQuitDefault,
       10,
       20,
       2,
       16,
       16,
       2,
       0,
       7,
       19,
       {{3, 2, "ABCDEFGHIJKLMNOP"}, {4, 5, "QRSTUVWXYZ"}},
       {3, 11}},
      // Box cut to one line; the row before the choices still takes one.
      {"five rows",
       "first;second;third",
       kQuitDefault,
       5,
       80,
       1,
       19,
       19,
       0,
       28,
       4,
       50,
       {{1, 37, "first"}, {2, 37, "second"}},
       {31, 39}},
      // Choices wider than the grid run off it; drawing clips them.
      {"narrower than the choices",
       "Error",
       kAllThree,
       10,
       12,
       1,
       8,
       8,
       2,
       0,
       6,
       11,
       {{3, 4, "Error"}},
       {3, 11, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxLayout b = layoutBox(c.message, c.choices, c.rows, c.cols);
    EXPECT_EQ(b.lineCount, c.lineCount);
    EXPECT_EQ(b.textWidth, c.textWidth);
    EXPECT_EQ(b.choicesWidth, c.choicesWidth);
    EXPECT_EQ(b.top, c.top);
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.bottom, c.bottom);
    EXPECT_EQ(b.right, c.right);
    // The sizes are asserted, not just expected, because the loop indexes both vectors and would
    // read past the end of a shorter one.
    ASSERT_EQ(b.drawnLines.size(), c.drawn.size());
    for (size_t i = 0; i < c.drawn.size(); ++i) {
      EXPECT_EQ(b.drawnLines[i].row, c.drawn[i].row) << i;
      EXPECT_EQ(b.drawnLines[i].col, c.drawn[i].col) << i;
      EXPECT_EQ(b.drawnLines[i].text, c.drawn[i].text) << i;
    }
    ASSERT_EQ(b.choices.size(), c.choiceCols.size());
    for (size_t i = 0; i < c.choiceCols.size(); ++i) {
      EXPECT_EQ(b.choices[i].row, c.bottom - 1) << i;
      EXPECT_EQ(b.choices[i].col, c.choiceCols[i]) << i;
    }
  }
}

TEST(LayoutBox, StaysInsideEveryGridLargerThanFourByFour) {
  // Longer than cols - 4 on every grid tried here and without a blank, so it has to be cut at each
  // width.
  const std::string longWord(200, 'x');
  for (const std::string& message : {kWhiteElo, kReadOnly, longWord, std::string("a;b;c;d;e;f")}) {
    // Both loops start at 5, the smallest size layoutBox accepts. The assertions inside stop the
    // test at the first bad grid, which the trace names.
    for (int rows = 5; rows <= 30; ++rows) {
      for (int cols = 5; cols <= 100; ++cols) {
        SCOPED_TRACE(message + " at " + std::to_string(rows) + " x " + std::to_string(cols));
        BoxLayout b = layoutBox(message, kAllThree, rows, cols);
        ASSERT_GE(b.top, 0);
        ASSERT_GE(b.left, 0);
        ASSERT_LE(b.bottom, rows - 1);
        ASSERT_LE(b.right, cols - 1);
        ASSERT_FALSE(b.drawnLines.empty());
        for (const BoxText& line : b.drawnLines) {
          ASSERT_GT(line.row, b.top);
          // Row bottom - 1 belongs to the choices, so a message line must end above it.
          ASSERT_LT(line.row, b.bottom - 1);
          ASSERT_GT(line.col, b.left);
          ASSERT_LT(line.col + int(line.text.size()), b.right);
        }
        // Only the first choice is checked, and only on its left: on a narrow grid the later ones
        // may run past the right border.
        ASSERT_GT(b.choices[0].col, b.left);
      }
    }
  }
}

TEST(LayoutBox, ChoiceAtCoversOnlyTheText) {
  // This is the first geometry case: the choices are on row 13, Quit's text covers columns 32 to
  // 35 and Default's 40 to 46. The blanks drawn around a text do not count as part of it.
  BoxLayout b = layoutBox(kWhiteElo, kQuitDefault, 25, 80);
  EXPECT_EQ(choiceAt(b, 13, 31), -1);  // Quit's leading blank
  EXPECT_EQ(choiceAt(b, 13, 32), 0);
  EXPECT_EQ(choiceAt(b, 13, 35), 0);
  EXPECT_EQ(choiceAt(b, 13, 36), -1);
  EXPECT_EQ(choiceAt(b, 13, 40), 1);
  EXPECT_EQ(choiceAt(b, 13, 46), 1);
  EXPECT_EQ(choiceAt(b, 13, 47), -1);
  EXPECT_EQ(choiceAt(b, 12, 40), -1);
}

// The prompt on an 80 x 25 fake terminal must leave it with mouse reporting
// off and the cursor shown, whatever ends it.
void expectLeftClean(const FakeTerminal& fake) {
  EXPECT_FALSE(fake.mouse);
  const std::string show = "\x1b[?25h";
  // Needed before the subtraction below, which is unsigned: a device of 5 bytes would give 5 - 6,
  // the same value as npos, and the comparison would pass with nothing found.
  ASSERT_GE(fake.device.size(), show.size());
  // The last occurrence must be the very end of the output, so nothing sent later can hide the
  // cursor again.
  EXPECT_EQ(fake.device.rfind(show), fake.device.size() - show.size());
}

TEST(BoxPrompt, KeysPickChoices) {
  struct Case {
    const char* name;
    std::string keys;
    int choice;
  };
  // The prompt starts on choice 0, and a letter picks its choice without Enter. For this message
  // the choices start at columns 27, 35 and 44 of row 13, so a click reported as 46;14 is cell
  // (13, 45), the "D" of Default, while 44;14 is column 43, in the gap before it.
  const Case cases[] = {
      {"Enter takes Quit", "\r", 0},
      {"Space takes the current one", "\t ", 1},
      {"Tab wraps", "\t\t\t\r", 0},
      {"Right arrow", "\x1b[C\r", 1},
      {"Left arrow wraps back", "\x1b[D\r", 2},
      {"Shift+Tab", "\x1b[Z\x1b[Z\r", 1},
      {"letter, either case", "xr", 1},
      {"upper-case letter", "D", 2},
      {"other keys ignored", "z\x01\r", 0},
      {"Esc ends without a choice", "\x1b", -1},
      {"end of input takes Quit", "", 0},
      {"click on Default's text", "\x1b[<0;46;14M", 2},
      {"click beside the text ignored", "\x1b[<0;44;14M\r", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeConsole fc(25, 80);
    fc.keys() = c.keys;
    EXPECT_EQ(boxPrompt(console(), kReadOnly, kAllThree), c.choice);
    expectLeftClean(fc.terminal());
  }
}

TEST(BoxPrompt, DrawsTheBoxAndPutsTheScreenBack) {
  testing::FakeConsole fc(25, 80);
  fc.keys() = "\t\r";
  clearScreen();
  // Thirty lines scroll the 25 rows, so there is text behind the whole box. Each line is at least
  // 67 characters long and reaches column 66, one past the right border, and its middle byte puts
  // a character outside ASCII under the box.
  for (int i = 0; i < 30; ++i) {
    std::string letters(30, char('a' + i % 26));
    writeLine({"row", std::to_string(i), letters + "\x82" + letters});
  }
  const std::string& bytes = fc.shown();
  // The output keeps growing during the prompt, so its length is taken now to mark where the
  // prompt's own bytes begin.
  const size_t promptStart = bytes.size();
  ASSERT_EQ(boxPrompt(console(), kWhiteElo, kQuitDefault), 1);
  // The cells are put back in light grey on black once the prompt ends.
  const size_t restoreStart = bytes.find("\x1b[0;37;40m", promptStart);
  // If the search failed, substr(0, npos) would replay everything, and the image meant to show the
  // box would show the restored screen.
  ASSERT_NE(restoreStart, std::string::npos);

  // Each image replays the output from its start up to a different point: before the prompt, with
  // the box still up, and to the end.
  testing::ScreenImage before(25, 80), during(25, 80), after(25, 80);
  before.feed(std::string_view(bytes).substr(0, promptStart));
  during.feed(std::string_view(bytes).substr(0, restoreStart));
  after.feed(bytes);
  auto cell = [](const testing::ScreenImage& screen, int row, int col) {
    // The row's UTF-8 text, split into one character per cell.
    std::vector<std::string> cells;
    for (unsigned char c : screen.row(row)) {
      // A UTF-8 continuation byte has 10 as its top bits and joins the cell before it: the three
      // bytes E2 94 8C of "┌" make one cell.
      if ((c & 0xC0) == 0x80 && !cells.empty()) {
        cells.back() += char(c);
      } else {
        cells.emplace_back(1, char(c));
      }
    }
    return cells.at(size_t(col));
  };
  EXPECT_EQ(cell(during, 10, 13), "┌");
  EXPECT_EQ(cell(during, 10, 65), "┐");
  EXPECT_EQ(cell(during, 14, 13), "└");
  EXPECT_EQ(cell(during, 14, 65), "┘");
  // The row between the message and the choices stays blank, as does the margin left of the text,
  // which starts at column 17.
  EXPECT_EQ(cell(during, 12, 40), " ");
  EXPECT_EQ(cell(during, 11, 16), " ");
  EXPECT_EQ(cell(during, 11, 17), "E");
  EXPECT_EQ(cell(during, 13, 32), "Q");
  EXPECT_EQ(cell(during, 13, 40), "D");
  // Tab moved the highlight (white on blue) to Default, the choice Enter
  // then took; Quit is drawn as the box (white on red).
  EXPECT_EQ(during.colours(13).substr(31, 6), "111111");
  // The highlight covers nine cells, the seven letters and the blank on either side.
  EXPECT_EQ(during.colours(13).substr(39, 9), "222222222");
  // The cells just outside the left and right borders must be untouched while the box is up.
  EXPECT_EQ(cell(during, 10, 12), cell(before, 10, 12));
  EXPECT_EQ(cell(during, 10, 66), cell(before, 10, 66));
  EXPECT_FALSE(during.cursorVisible());

  EXPECT_EQ(after.text(), before.text());
  EXPECT_EQ(after.cursorRow(), before.cursorRow());
  EXPECT_EQ(after.cursorCol(), before.cursorCol());
  expectLeftClean(fc.terminal());
}

// On grids barely larger than 4 x 4, where the box reaches the edges, the
// screen is put back whole, edges included.
TEST(BoxPrompt, ASmallGridIsPutBackToItsEdges) {
  // On 5 rows the message is cut to rows - 4 = 1 line and the box is 1 + 4 rows high, the whole
  // grid.
  for (auto [rows, cols] : {std::pair{5, 5}, {6, 7}, {7, 12}, {9, 30}}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(cols));
    testing::FakeConsole fc(rows, cols);
    fc.keys() = "\r";
    clearScreen();
    // Since CR LF goes before the text, this many lines scroll the cleared screen once and leave
    // every row filled. A different letter in each row shows up a row put back in the wrong place,
    // and stopping one column short keeps a line from wrapping.
    for (int r = 0; r < rows; ++r) writeLine({std::string(size_t(cols) - 1, char('a' + r))});
    const std::string& bytes = fc.shown();
    const size_t promptStart = bytes.size();
    ASSERT_EQ(boxPrompt(console(), kWhiteElo, kQuitDefault), 0);
    testing::ScreenImage before(rows, cols), after(rows, cols);
    before.feed(std::string_view(bytes).substr(0, promptStart));
    after.feed(bytes);
    EXPECT_EQ(after.text(), before.text());
    // Equal text alone would not reveal box colours left behind on restored cells.
    for (int r = 0; r < rows; ++r) EXPECT_EQ(after.colours(r), before.colours(r)) << r;
  }
}

TEST(BoxPrompt, CancelAndSignalEndTheRunWithTheScreenRestored) {
  struct Case {
    const char* name;
    std::string keys;
    int signal;
    // A signal gives 128 plus its number, the shell's convention, so 15 ends the run with 143; a
    // cancel ends it with 0.
    int status;
  };
  const Case cases[] = {
      {"Alt+C",
       "\x1b"
       "c",
       0, 0},
      {"termination signal", "", 15, 128 + 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeConsole fc(25, 80);
    FakeTerminal& fake = fc.terminal();
    fake.input = c.keys;
    fake.signal = c.signal;
    // The input stays open because its end would count as Quit and let the prompt return.
    fake.inputEnds = false;
    try {
      boxPrompt(console(), kWhiteElo, kQuitDefault);
      // Reached only when no RunExit was thrown; without it such a case would pass unnoticed.
      ADD_FAILURE() << "the prompt returned";
    } catch (const RunExit& exit) {
      EXPECT_EQ(exit.status, c.status);
    }
    EXPECT_FALSE(fake.mouse);
    // Here the sequence that shows the cursor may stand anywhere in the output, unlike in
    // expectLeftClean, where it has to come last.
    EXPECT_NE(fake.device.find("\x1b[?25h"), std::string::npos);
  }
}

}  // namespace
}  // namespace kalvoro
