// Screen: the console as a grid of cells that the output channel writes to
// and the failure prompt draws on. write() follows the console rules and keeps
// the ScreenGrid in step; paint() and the cursor calls draw the prompt over
// the grid without changing it, so the prompt can put back the cells it
// covered from the grid. TerminalScreen draws through a terminal's character
// stream; a console with a cell buffer of its own (Windows) has its own Screen.
#pragma once

#include <string_view>

#include "platform/screen_grid.h"

namespace kalvoro {

// The colours the console uses: text in light grey on black, the prompt box
// in bright white on red, its current choice in bright white on blue.
enum class Paint { Plain, Box, Choice };

class Screen {
 public:
  virtual ~Screen() = default;

  // Shows bytes by the console rules, in light grey on black.
  virtual void write(std::string_view bytes) = 0;
  // Blanks the whole screen in light grey on black and homes the cursor.
  virtual void clear() = 0;
  // Sends what is buffered to the device.
  virtual void flush() = 0;
  virtual ScreenGrid& grid() = 0;

  // Shows bytes as code page 437 characters from (row, col) on in a colour,
  // dropping whatever falls off the grid; the grid and its cursor stay as
  // they are.
  virtual void paint(int row, int col, Paint paint, std::string_view bytes) = 0;
  // Hides the cursor, or shows it at (row, col).
  virtual void hideCursor() = 0;
  virtual void showCursorAt(int row, int col) = 0;
};

// Cuts a painted run to the part of it inside the grid: moves `col` and the
// start of `bytes` onto the grid and drops what falls off the right edge.
// False when the run starts off the grid or lies wholly left of it.
inline bool clipToGrid(const ScreenGrid& grid, int row, int& col, std::string_view& bytes) {
  if (row < 0 || row >= grid.rows() || col >= grid.cols()) return false;
  if (col < 0) {
    if (size_t(-col) >= bytes.size()) return false;
    bytes.remove_prefix(size_t(-col));
    col = 0;
  }
  bytes = bytes.substr(0, size_t(grid.cols() - col));
  return true;
}

}  // namespace kalvoro
