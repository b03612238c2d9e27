// ConsoleRowSync: what a flush must do to bring the console's screen buffer
// in line with the grid. Writes mark the rows they change, scrolling moves
// the marks up with the text; a flush then scrolls the buffer once by all
// the rows it scrolled since the last one and rewrites one band of rows, so
// a long listing costs two console calls per flush instead of one per line.
// Plain bookkeeping, tested without a console; the screens with a cell
// buffer of their own (the Windows console, the web page) use it.
#pragma once

#include <string_view>

#include "platform/screen_grid.h"

namespace kalvoro {

// One flush: scroll the buffer up by `scroll` rows (blank rows coming in at
// the bottom), then write grid rows firstRow to lastRow (none when lastRow <
// firstRow).
struct RowSyncPlan {
  int scroll = 0;
  int firstRow = 0;
  int lastRow = -1;

  bool empty() const { return scroll == 0 && lastRow < firstRow; }
};

class ConsoleRowSync {
 public:
  explicit ConsoleRowSync(int rows) : rows_(rows > 0 ? rows : 1) {}

  // Grid row `row` has changed.
  void markRow(int row);
  // The grid scrolled up by `count` rows.
  void scrolled(int count);
  // The buffer matches the grid again (after it was cleared as the grid was).
  void reset();
  // What to do now; afterwards the buffer counts as matching the grid.
  RowSyncPlan take();

 private:
  int rows_;
  int scroll_ = 0;
  int first_ = 0;
  int last_ = -1;
};

// Applies bytes to the grid by the console rules and marks the rows they
// change. Returns true when a BEL was among them.
bool writeToGrid(ScreenGrid& grid, ConsoleRowSync& sync, std::string_view bytes);

}  // namespace kalvoro
