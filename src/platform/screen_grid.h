// ScreenGrid: an in-memory copy of the console's cells and cursor that follows
// the console rules exactly (write at the cursor, wrap after the last column,
// CR, LF, BS that blanks and wraps back, BEL, scrolling at the bottom). It
// needs no terminal, so the rules are tested on it directly, and the failure
// prompt saves and restores the cells under its box from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvoro {

class ScreenGrid {
 public:
  // A grid of at least one row and one column, all blank, cursor at 0, 0.
  ScreenGrid(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  // Moves the cursor, clamped to the grid.
  void setCursor(int row, int col);

  // The byte shown in a cell (a blank when never written).
  unsigned char cell(int row, int col) const;
  void setCell(int row, int col, unsigned char byte);
  // One row as bytes, for tests.
  std::string rowText(int row) const;

  // Every cell blank, cursor at row 0, column 0.
  void clear();
  // Applies one byte by the console rules. Returns how many rows the grid
  // scrolled up (0 or 1), so a renderer can follow.
  int put(unsigned char byte);
  // Applies ordinary bytes (none of 7, 8, 10, 13) as put() would, a row at a
  // time. Returns how many rows the grid scrolled up.
  int putText(std::string_view bytes);

 private:
  unsigned char& at(int row, int col);
  void scrollUp();

  int rows_;
  int cols_;
  int cursorRow_ = 0;
  int cursorCol_ = 0;
  int top_ = 0;  // ring buffer: the storage row that holds grid row 0
  std::vector<unsigned char> cells_;
};

}  // namespace kalvoro
