// Placeholder: replaced by the full grid model.
#include "console/screen_grid.h"

namespace kalvoro {

// Cells are stored row by row and start as spaces. Widening rows first makes the product a size_t
// calculation.
ScreenGrid::ScreenGrid(int rows, int cols) : rows_(rows), cols_(cols), cells_(size_t(rows) * cols, ' ') {}
void ScreenGrid::setCursor(int row, int col) { cursorRow_ = row; cursorCol_ = col; }
unsigned char ScreenGrid::cell(int row, int col) const { return cells_[size_t(row) * cols_ + col]; }
void ScreenGrid::setCell(int row, int col, unsigned char b) { at(row, col) = b; }
std::string ScreenGrid::rowText(int) const { return {}; }
void ScreenGrid::clear() {}
int ScreenGrid::put(unsigned char) { return 0; }
// Gives write access to the cell; with 80 columns, row 1, column 2 is index 82. The range is not
// checked.
unsigned char& ScreenGrid::at(int row, int col) { return cells_[size_t(row) * cols_ + col]; }
void ScreenGrid::scrollUp() {}

}  // namespace kalvoro
