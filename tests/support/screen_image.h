// ScreenImage: what a terminal of a fixed size shows after it has received
// some bytes. It is a small emulator of the part of an xterm-like terminal
// that this program uses (UTF-8 text with deferred wrap at the last column,
// CR, LF, BS, BEL, TAB, cursor moves, erasing, SGR and mode sequences that it
// only records), so tests can check the screen a run leaves without a real
// terminal emulator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvoro::testing {

class ScreenImage {
 public:
  ScreenImage(int rows, int cols);

  void feed(std::string_view bytes);

  // One row as UTF-8 text, every cell included (blank cells as blanks).
  std::string row(int r) const;
  // One row's colours, a character a cell: '0' light grey on black, '1'
  // bright white on red, '2' bright white on blue (the console's three),
  // 'd' the terminal's default, '?' any other.
  std::string colours(int r) const;
  // All rows, each ended by "\n", for readable test failures.
  std::string text() const;
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  int bells() const { return bells_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool mouseReporting() const { return mouseReporting_; }
  // The last SGR parameters received ("0;37;40"), empty after a plain reset.
  const std::string& lastSgr() const { return lastSgr_; }

 private:
  void print(std::string glyph);
  void lineFeed();
  void control(unsigned char c);
  void csi(std::string_view params, char final);
  void eraseCells(int row, int from, int to);

  int rows_;
  int cols_;
  std::vector<std::vector<std::string>> cells_;
  std::vector<std::string> colours_;  // a row's colours, as colours() gives them
  char colour_ = 'd';                 // the colour of what is printed or erased now
  int row_ = 0;
  int col_ = 0;
  bool wrapPending_ = false;
  bool cursorVisible_ = true;
  bool mouseReporting_ = false;
  int bells_ = 0;
  std::string lastSgr_;
  std::string sequence_;  // an escape sequence in progress
  std::string utf8_;      // a UTF-8 character in progress
  size_t utf8Left_ = 0;
};

}  // namespace kalvoro::testing
