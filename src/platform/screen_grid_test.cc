/*
 * Runs ScreenGrid on small grids, where a few bytes are enough to wrap, scroll and step back.
 * Bytes go in through put(), and the visible rows and the cursor are then compared with values
 * written out by hand. put() in turn serves as the reference for putText(), which must leave the
 * same state and report as many scrolls.
 */
#include "platform/screen_grid.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kalvoro {
namespace {

// Drops the scroll counts that put() returns; tests that need them call put() themselves.
void putAll(ScreenGrid& grid, std::string_view bytes) {
  for (char c : bytes) grid.put(static_cast<unsigned char>(c));
}

// Rows come out top first as shown on screen, so a comparison does not depend on where the ring
// starts.
std::vector<std::string> rowsOf(const ScreenGrid& grid) {
  std::vector<std::string> rows;
  for (int r = 0; r < grid.rows(); ++r) rows.push_back(grid.rowText(r));
  return rows;
}

// The console rules on a grid of 3 rows and 4 columns.
TEST(ScreenGrid, ConsoleRules) {
  struct Case {
    const char* name;
    // A std::string rather than a C string, because one case holds a NUL byte and has to give its
    // length.
    std::string input;
    std::vector<std::string> rows;
    int row, col;
  };
  // Wrapping is immediate: the twelfth byte of "abcdefghijkl" fills the last cell and scrolls at
  // once, leaving a blank bottom row. In the ring case the first two LFs reach the bottom row and
  // the other eight scroll, so the ring start goes round more than twice.
  const Case cases[] = {
      {"text", "ab", {"ab  ", "    ", "    "}, 0, 2},
      {"last column wraps", "abcd", {"abcd", "    ", "    "}, 1, 0},
      {"wrap goes on", "abcde", {"abcd", "e   ", "    "}, 1, 1},
      {"CR", "abc\rX", {"Xbc ", "    ", "    "}, 0, 1},
      {"LF to column 0", "ab\ncd", {"ab  ", "cd  ", "    "}, 1, 2},
      {"BEL shows nothing", "a\ab", {"ab  ", "    ", "    "}, 0, 2},
      {"BS blanks", "abc\b", {"ab  ", "    ", "    "}, 0, 2},
      {"BS then text", "abc\bX", {"abX ", "    ", "    "}, 0, 3},
      {"BS from column 0 to the row above", "abcde\b\b", {"abc ", "    ", "    "}, 0, 3},
      {"BS after LF", "ab\n\b", {"ab  ", "    ", "    "}, 0, 3},
      {"BS at 0,0 does nothing", "\b\bx", {"x   ", "    ", "    "}, 0, 1},
      {"LF at bottom scrolls", "1\n2\n3\n4", {"2   ", "3   ", "4   "}, 2, 1},
      {"wrap at bottom right scrolls", "abcdefghijkl", {"efgh", "ijkl", "    "}, 2, 0},
      {"CR LF lines in the ring",
       "\r\nL0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\nL9",
       {"L7  ", "L8  ", "L9  "},
       2,
       2},
      {"BS climbs after scrolling", "1\n2\n3\n\b", {"2   ", "3   ", "    "}, 1, 3},
      {"any other byte is a cell",
       std::string("\0\x1b\xff\t", 4),
       {std::string("\0\x1b\xff\t", 4), "    ", "    "},
       1,
       0},
  };
  for (const Case& c : cases) {
    ScreenGrid grid(3, 4);
    putAll(grid, c.input);
    EXPECT_EQ(rowsOf(grid), c.rows) << c.name;
    EXPECT_EQ(grid.cursorRow(), c.row) << c.name;
    EXPECT_EQ(grid.cursorCol(), c.col) << c.name;
  }
}

TEST(ScreenGrid, PutReportsEachScroll) {
  ScreenGrid grid(2, 3);
  std::string scrolls;
  for (char c : std::string("ab\ncdef\n\rg\b\b"))
    scrolls += char('0' + grid.put(static_cast<unsigned char>(c)));
  // The 1s belong to "e", which fills the bottom right cell, and to the second LF; the last BS
  // climbs to row 0 without scrolling back.
  EXPECT_EQ(scrolls, "000001010000");
}

// The bulk path gives the same cells, cursor and scroll count as put().
TEST(ScreenGrid, PutTextIsPutForEachByte) {
  std::mt19937 random(3);
  // The lengths lie around one row (5) and the whole grid (15), and 40 overruns it.
  for (size_t length : {0, 1, 4, 5, 6, 14, 15, 16, 40}) {
    for (int startCol = 0; startCol < 5; ++startCol) {
      std::string text;
      // Letters only, as putText() must not be given control bytes.
      for (size_t i = 0; i < length; ++i) text += char('a' + random() % 26);
      ScreenGrid bulk(3, 5), single(3, 5);
      // Starts on the middle row at startCol; 4 letters from column 1 end exactly at the edge and
      // must still wrap.
      putAll(bulk, "x\n" + std::string(size_t(startCol), 'y'));
      putAll(single, "x\n" + std::string(size_t(startCol), 'y'));
      int bulkScrolls = bulk.putText(text);
      int singleScrolls = 0;
      for (char c : text) singleScrolls += single.put(static_cast<unsigned char>(c));
      EXPECT_EQ(rowsOf(bulk), rowsOf(single)) << length << " " << startCol;
      EXPECT_EQ(bulkScrolls, singleScrolls);
      EXPECT_EQ(bulk.cursorRow(), single.cursorRow());
      EXPECT_EQ(bulk.cursorCol(), single.cursorCol());
    }
  }
}

TEST(ScreenGrid, ClearBlanksAndHomesAfterScrolling) {
  ScreenGrid grid(2, 3);
  putAll(grid, "abcdefghi");
  putAll(grid, "jk");
  // Makes sure the cursor is away from column 0, so that homing it shows.
  ASSERT_EQ(grid.cursorCol(), 2);
  grid.clear();
  EXPECT_EQ(rowsOf(grid), (std::vector<std::string>{"   ", "   "}));
  EXPECT_EQ(grid.cursorRow(), 0);
  EXPECT_EQ(grid.cursorCol(), 0);
  putAll(grid, "xy");
  EXPECT_EQ(grid.rowText(0), "xy ");
  EXPECT_EQ(grid.cell(0, 1), 'y');
  grid.setCell(1, 2, 'z');
  // Both values are off the grid and are clamped to row 1, column 0.
  grid.setCursor(5, -1);
  EXPECT_EQ(grid.rowText(1), "  z");
  EXPECT_EQ(grid.cursorRow(), 1);
  EXPECT_EQ(grid.cursorCol(), 0);
}

}  // namespace
}  // namespace kalvoro
