#include "platform/screen_row_sync.h"

#include <algorithm>

namespace kalvoro {

void ConsoleRowSync::markRow(int row) {
  if (row < 0 || row >= rows_) return;
  if (last_ < first_) {
    first_ = last_ = row;
  } else {
    first_ = std::min(first_, row);
    last_ = std::max(last_, row);
  }
}

void ConsoleRowSync::scrolled(int count) {
  if (count <= 0) return;
  // Marked rows move up with their text; rows that leave the top are gone,
  // and the blank rows coming in need no writing, as the buffer's scroll
  // blanks them too.
  scroll_ = std::min(scroll_ + count, rows_);
  if (last_ >= first_) {
    first_ = std::max(first_ - count, 0);
    last_ -= count;
    if (last_ < 0) {
      first_ = 0;
      last_ = -1;
    }
  }
  if (scroll_ == rows_) {  // everything scrolled away: no scroll, one rewrite
    first_ = 0;
    last_ = rows_ - 1;
  }
}

void ConsoleRowSync::reset() {
  scroll_ = 0;
  first_ = 0;
  last_ = -1;
}

RowSyncPlan ConsoleRowSync::take() {
  RowSyncPlan plan;
  if (scroll_ < rows_) plan.scroll = scroll_;
  plan.firstRow = first_;
  plan.lastRow = last_;
  reset();
  return plan;
}

bool writeToGrid(ScreenGrid& grid, ConsoleRowSync& sync, std::string_view bytes) {
  bool bell = false;
  const size_t cols = size_t(grid.cols());
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 7) {
      bell = true;
      ++i;
    } else if (b == 8) {
      grid.put(b);
      sync.markRow(grid.cursorRow());  // the cell it stepped back onto is blanked
      ++i;
    } else if (b == 10 || b == 13) {
      sync.scrolled(grid.put(b));
      ++i;
    } else {
      // A run of ordinary bytes up to the end of the cursor's row.
      const size_t limit = std::min(bytes.size(), i + cols - size_t(grid.cursorCol()));
      size_t end = i;
      while (end < limit) {
        const unsigned char c = static_cast<unsigned char>(bytes[end]);
        if (c == 7 || c == 8 || c == 10 || c == 13) break;
        ++end;
      }
      sync.markRow(grid.cursorRow());
      sync.scrolled(grid.putText(bytes.substr(i, end - i)));
      i = end;
    }
  }
  return bell;
}

}  // namespace kalvoro
