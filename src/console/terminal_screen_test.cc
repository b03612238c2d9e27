/*
 * Checks the exact bytes that TerminalScreen sends and the picture they produce. Small cases
 * compare the device text directly; larger ones feed it to a ScreenImage, which rebuilds the
 * screen from the bytes alone, and compare that with the grid. Output is buffered, so a test has
 * to flush before it looks at the device. Painted runs are checked on the image, since painting
 * does not change the grid.
 */
#include "console/terminal_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/fake_terminal.h"
#include "support/screen_image.h"

namespace kalvoro {
namespace {

// Must match what clear() sends byte for byte, as rendered() cuts off a prefix of this length.
constexpr std::string_view kClear = "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[3J";

// What the device receives for `bytes` written after a clear.
std::string rendered(std::string_view bytes, bool utf8 = true, int rows = 3, int cols = 4) {
  FakeTerminal terminal(rows, cols, utf8);
  TerminalScreen screen(terminal);
  screen.clear();
  screen.write(bytes);
  screen.flush();
  EXPECT_TRUE(terminal.device.starts_with(kClear));
  return terminal.device.substr(kClear.size());
}

TEST(TerminalScreen, BytesOnAUtf8Terminal) {
  struct Case {
    const char* name;
    std::string input;
    std::string device;
  };
  // In "ab\bcdef" the backspace leaves the cursor in column 1 of 4, so c, d and e fill the row,
  // the wrap goes out as CR LF and f starts the next row. After "abcd" the cursor is already on
  // the next row, so a backspace goes up, to column 4, and erases there. At 0,0 there is nowhere
  // to go and nothing is sent.
  const Case cases[] = {
      {"code page glyphs", "\x82\x1b\x01", "é←☺"},
      {"byte 0 is a blank", std::string("a\0b", 3), "a b"},
      {"LF is CR LF", "a\nb", "a\r\nb"},
      {"CR and BEL", "a\rb\a", "a\rb\a"},
      {"wrap after the last column", "abcde", "abcd\r\ne"},
      {"BS inside a row", "ab\b", "ab\b \b"},
      {"wrap of a run that starts mid-row", "ab\bcdef", "ab\b \bcde\r\nf"},
      {"BS from column 0", "abcd\b", "abcd\r\n\x1b[A\x1b[4G\x1b[X"},
      {"BS at 0,0", "\b", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rendered(c.input), c.device) << c.name;
}

TEST(TerminalScreen, NonUtf8TerminalShowsOnlyPrintableAscii) {
  // The length 9 is given because the text holds a zero byte, which would end it early. Five bytes
  // become "?", among them the zero byte that a UTF-8 terminal shows as a blank. With 20 columns
  // no wrap gets in between.
  EXPECT_EQ(rendered(std::string("A~\x82\x1b\x7f\0\x01 z", 9), false, 3, 20), "A~????? z");
  FakeTerminal terminal(3, 4, false);
  TerminalScreen screen(terminal);
  EXPECT_EQ(screen.glyph(130), "?");
  EXPECT_EQ(screen.glyph('x'), "x");
  // The printable ASCII bytes from the blank to the tilde, and no other.
  for (int b = 0; b < 256; ++b) {
    const bool printable = b >= 32 && b <= 126;
    EXPECT_EQ(screen.glyph(static_cast<unsigned char>(b)),
              printable ? std::string(1, char(b)) : std::string("?"))
        << b;
  }
}

// Whatever the program writes, a terminal that receives the output shows the
// cells of the grid and has its cursor where the grid's is.
TEST(TerminalScreen, TerminalShowsWhatTheGridHolds) {
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += char(b);
  // A fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise;
  const char favourites[] = {'\b', '\n', '\r', '\a', 'x', '\x1b', '\x82'};
  for (int i = 0; i < 3000; ++i) {
    // Every third byte comes from the favourites, because uniform bytes would seldom hit the four
    // with a layout effect.
    noise += (i % 3 == 0) ? favourites[random() % std::size(favourites)] : char(random() % 256);
  }
  struct Case {
    const char* name;
    int rows, cols;
    std::string input;
  };
  // The sizes force wraps and scrolling: 500 bytes at 10 columns make 50 rows on a screen of 4,
  // and with one column each glyph wraps.
  const Case cases[] = {
      {"every byte", 5, 7, allBytes},
      {"full bottom row", 3, 4, "\r\nabcd\r\nefgh"},
      {"backspaces across rows and scrolls", 3, 4, "abcdefghijklmn\b\b\b\b\b\b\r\n\b\b"},
      {"long listing", 4, 10, std::string(500, 'x') + "\r\n" + std::string(33, 'y')},
      {"noise", 6, 9, noise},
      {"one column", 3, 1, "ab\bc\nd"},
  };
  for (const Case& c : cases) {
    FakeTerminal terminal(c.rows, c.cols, true);
    TerminalScreen screen(terminal);
    screen.clear();
    screen.write(c.input);
    screen.flush();
    testing::ScreenImage image(c.rows, c.cols);
    image.feed(terminal.device);
    std::string expected;
    for (int r = 0; r < c.rows; ++r) {
      // Cells hold code page bytes, so they are turned into glyphs before they are compared with
      // the image.
      for (int col = 0; col < c.cols; ++col) expected += cp437Glyph(screen.grid().cell(r, col));
      expected += "\n";
    }
    EXPECT_EQ(image.text(), expected) << c.name;
    EXPECT_EQ(image.cursorRow(), screen.grid().cursorRow()) << c.name;
    EXPECT_EQ(image.cursorCol(), screen.grid().cursorCol()) << c.name;
    // The colours of clear() must still be the last ones set; an escape byte in the input is drawn
    // as a glyph and cannot change them.
    EXPECT_EQ(image.lastSgr(), "0;37;40") << c.name;
  }
}

TEST(TerminalScreen, OutputWaitsForFlushUntilTheBufferIsLarge) {
  FakeTerminal terminal(25, 80, true);
  TerminalScreen screen(terminal);
  screen.write("abc");
  // Raw output shares the buffer with write(), which keeps the two in the order of the calls.
  screen.sendRaw("\x1b[?25l");
  EXPECT_EQ(terminal.device, "");
  screen.flush();
  EXPECT_EQ(terminal.device, "abc\x1b[?25l");
  screen.write(std::string(200000, 'x'));
  // No flush() is needed, as 200000 bytes exceed the limit of 65536. The size is a lower bound
  // because each wrap adds CR LF.
  EXPECT_GE(terminal.device.size(), 200000u);
}

// A painted run shows its part inside the grid (3 rows, 4 columns), from
// where that part begins, and nothing of a run wholly off it.
TEST(TerminalScreen, PaintedRunsAreCutToTheGrid) {
  struct Case {
    int row, col;
    std::string bytes;
    std::vector<std::string> shown;
  };
  const std::vector<std::string> blank{"    ", "    ", "    "};
  // At column -2 the bytes a and b of "abcd" fall off the left edge and c lands in column 0. At
  // -1, "abcdefgh" is cut on both sides to "bcde". At -3, "abc" ends in column -1, just outside.
  const Case cases[] = {
      {0, 0, "abcd", {"abcd", "    ", "    "}},
      {2, 1, "abcdef", {"    ", "    ", " abc"}},
      {0, 3, "ab", {"   a", "    ", "    "}},
      {1, -2, "abcd", {"    ", "cd  ", "    "}},
      {1, -2, "abc", {"    ", "c   ", "    "}},
      {1, -1, "abcdefgh", {"    ", "bcde", "    "}},
      {1, -3, "abc", blank},
      {1, -9, "abc", blank},
      {-1, 0, "abc", blank},
      {3, 0, "abc", blank},
      {0, 4, "abc", blank},
      {0, 0, "", blank},
  };
  for (const Case& c : cases) {
    FakeTerminal terminal(3, 4, true);
    TerminalScreen screen(terminal);
    screen.clear();
    screen.flush();
    // Taken after a flush, so any growth beyond this size comes from paint().
    const size_t cleared = terminal.device.size();
    screen.paint(c.row, c.col, Paint::Plain, c.bytes);
    screen.flush();
    // Nothing at all is sent for a run that lies off the grid.
    if (c.shown == blank && !c.bytes.empty()) {
      EXPECT_EQ(terminal.device.size(), cleared) << c.row << "," << c.col;
    }
    testing::ScreenImage image(3, 4);
    image.feed(terminal.device);
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(image.row(r), c.shown[size_t(r)]) << c.row << "," << c.col << " " << c.bytes;
    }
  }
}

}  // namespace
}  // namespace kalvoro
