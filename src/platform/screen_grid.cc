// The console's cells and cursor in memory. Rows are kept in a ring: grid row
// r lives in storage row (top_ + r) % rows_, so scrolling up by one row only
// moves top_ and blanks the new bottom row.
#include "platform/screen_grid.h"

#include <algorithm>
#include <cstring>

namespace kalvoro {

ScreenGrid::ScreenGrid(int rows, int cols)
    : rows_(std::max(rows, 1)),
      cols_(std::max(cols, 1)),
      cells_(size_t(rows_) * size_t(cols_), ' ') {}

void ScreenGrid::setCursor(int row, int col) {
  cursorRow_ = std::clamp(row, 0, rows_ - 1);
  cursorCol_ = std::clamp(col, 0, cols_ - 1);
}

unsigned char ScreenGrid::cell(int row, int col) const {
  return cells_[size_t((top_ + row) % rows_) * size_t(cols_) + size_t(col)];
}

void ScreenGrid::setCell(int row, int col, unsigned char byte) { at(row, col) = byte; }

std::string ScreenGrid::rowText(int row) const {
  const unsigned char* start = &cells_[size_t((top_ + row) % rows_) * size_t(cols_)];
  return std::string(reinterpret_cast<const char*>(start), size_t(cols_));
}

void ScreenGrid::clear() {
  std::fill(cells_.begin(), cells_.end(), ' ');
  top_ = 0;
  cursorRow_ = 0;
  cursorCol_ = 0;
}

int ScreenGrid::put(unsigned char byte) {
  switch (byte) {
    case 7:  // the bell shows nothing
      return 0;
    case 8:
      if (cursorCol_ > 0) {
        --cursorCol_;
      } else if (cursorRow_ > 0) {
        --cursorRow_;
        cursorCol_ = cols_ - 1;
      } else {
        return 0;
      }
      at(cursorRow_, cursorCol_) = ' ';
      return 0;
    case 13:
      cursorCol_ = 0;
      return 0;
    case 10:
      cursorCol_ = 0;
      break;
    default:
      at(cursorRow_, cursorCol_) = byte;
      if (++cursorCol_ < cols_) return 0;
      cursorCol_ = 0;
      break;
  }
  // The cursor goes to the next row.
  if (++cursorRow_ < rows_) return 0;
  cursorRow_ = rows_ - 1;
  scrollUp();
  return 1;
}

int ScreenGrid::putText(std::string_view bytes) {
  int scrolled = 0;
  while (!bytes.empty()) {
    size_t room = size_t(cols_ - cursorCol_);
    size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(&at(cursorRow_, cursorCol_), bytes.data(), n);
    bytes.remove_prefix(n);
    cursorCol_ += int(n);
    if (cursorCol_ < cols_) break;
    cursorCol_ = 0;
    if (++cursorRow_ == rows_) {
      cursorRow_ = rows_ - 1;
      scrollUp();
      ++scrolled;
    }
  }
  return scrolled;
}

unsigned char& ScreenGrid::at(int row, int col) {
  return cells_[size_t((top_ + row) % rows_) * size_t(cols_) + size_t(col)];
}

void ScreenGrid::scrollUp() {
  // The old top row becomes the new, blank bottom row.
  std::memset(&cells_[size_t(top_) * size_t(cols_)], ' ', size_t(cols_));
  top_ = (top_ + 1) % rows_;
}

}  // namespace kalvoro
