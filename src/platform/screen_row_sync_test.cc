#include "platform/screen_row_sync.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kalvoro {
namespace {

// The console's buffer as a flush leaves it: scrolled by the plan, then the
// planned rows copied from the grid.
class ModelBuffer {
 public:
  ModelBuffer(int rows, int cols) : rows_(size_t(rows), std::string(size_t(cols), ' ')) {}

  void apply(const RowSyncPlan& plan, const ScreenGrid& grid) {
    ASSERT_GE(plan.scroll, 0);
    ASSERT_LT(plan.scroll, grid.rows()) << "a scroll of the whole buffer is a rewrite";
    rows_.erase(rows_.begin(), rows_.begin() + plan.scroll);
    rows_.resize(size_t(grid.rows()), std::string(size_t(grid.cols()), ' '));
    for (int r = plan.firstRow; r <= plan.lastRow; ++r) {
      ASSERT_GE(r, 0);
      ASSERT_LT(r, grid.rows());
      rows_[size_t(r)] = grid.rowText(r);
      ++rowsWritten_;
    }
  }
  void clear() {
    for (std::string& row : rows_) row.assign(row.size(), ' ');
  }
  void expectMatches(const ScreenGrid& grid, const std::string& context) const {
    for (int r = 0; r < grid.rows(); ++r) {
      ASSERT_EQ(rows_[size_t(r)], grid.rowText(r)) << "row " << r << " after " << context;
    }
  }
  long rowsWritten() const { return rowsWritten_; }

 private:
  std::vector<std::string> rows_;
  long rowsWritten_ = 0;
};

// writeToGrid on a grid, and beside it the same bytes put one by one on a
// grid of its own: the console rules as defined, which the first must
// follow byte for byte.
struct Fixture {
  Fixture(int rows, int cols)
      : grid(rows, cols), byteByByte(rows, cols), sync(rows), buffer(rows, cols) {}
  void write(std::string_view bytes) {
    bell = writeToGrid(grid, sync, bytes) || bell;
    for (char b : bytes) byteByByte.put(static_cast<unsigned char>(b));
  }
  void flush() { buffer.apply(sync.take(), grid); }
  void expectGridByTheRules(const std::string& context) const {
    for (int r = 0; r < grid.rows(); ++r) {
      ASSERT_EQ(grid.rowText(r), byteByByte.rowText(r)) << "row " << r << " after " << context;
    }
    ASSERT_EQ(grid.cursorRow(), byteByByte.cursorRow()) << context;
    ASSERT_EQ(grid.cursorCol(), byteByByte.cursorCol()) << context;
  }

  ScreenGrid grid;
  ScreenGrid byteByByte;
  ConsoleRowSync sync;
  ModelBuffer buffer;
  bool bell = false;
};

TEST(ConsoleRowSync, FlushBringsTheBufferInLineWithTheGrid) {
  struct Case {
    int rows, cols;
    std::vector<std::string> writes;  // a flush after each
  };
  const Case cases[] = {
      {5, 10, {"\r\nabc", "\r\ndef\r\nghi"}},
      {3, 4, {"\r\n0123456789abcdef"}},                       // wraps and scrolls in one write
      {3, 4, {"\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7"}},        // scrolled more than the grid
      {4, 5, {"abcde", "\b\b\b\b\b\b", "x\r\n\r\n\r\n\ry"}},  // BS back to the row above
      {4, 5, {"top", "\r\n\r\n\r\n\r\n", "\b\bz"}},           // BS on a row that scrolled
      {2, 3, {"ab\ac\a", "\r\r\n\x00\xff\x82"}},
      {1, 3, {"abcdef", "g\r\nh", "\bi"}},  // one row
      {25, 80, {std::string(2000, 'x'), std::string(81, '\n') + "end"}},
  };
  for (const Case& c : cases) {
    Fixture f(c.rows, c.cols);
    std::string context;
    for (const std::string& w : c.writes) {
      f.write(w);
      f.flush();
      context += ::testing::PrintToString(w);
      f.buffer.expectMatches(f.grid, context);
      f.expectGridByTheRules(context);
    }
  }
}

TEST(ConsoleRowSync, RandomWritesAndFlushes) {
  std::mt19937 random(7);
  const char alphabet[] = "ab \r\n\b\a\x82";
  for (int round = 0; round < 200; ++round) {
    const int rows = 1 + int(random() % 7), cols = 1 + int(random() % 9);
    Fixture f(rows, cols);
    std::string context;
    for (int step = 0; step < 40; ++step) {
      std::string bytes(random() % 30, ' ');
      for (char& b : bytes) b = alphabet[random() % (sizeof alphabet - 1)];
      f.write(bytes);
      context += ::testing::PrintToString(bytes);
      f.expectGridByTheRules(context);
      if (random() % 3 == 0) {
        f.flush();
        f.buffer.expectMatches(f.grid, context);
        if (::testing::Test::HasFatalFailure()) return;
      }
      if (random() % 17 == 0) {  // clearScreen: grid and buffer blanked alike
        f.grid.clear();
        f.byteByByte.clear();
        f.sync.reset();
        f.buffer.clear();
        context += " clear";
      }
    }
  }
}

TEST(ConsoleRowSync, AListingRewritesOnlyWhatChanged) {
  // 100 lines of 53 bytes on a 300-row buffer, flushed every 10 lines: each
  // flush writes the ten new rows and nothing else.
  Fixture f(300, 80);
  for (int i = 0; i < 100; ++i) {
    f.write("\r\n" + std::string(53, char('a' + i % 26)));
    if (i % 10 == 9) f.flush();
  }
  f.buffer.expectMatches(f.grid, "the listing");
  EXPECT_EQ(f.buffer.rowsWritten(), 100);

  // Scrolled: the buffer scrolls once per flush, the new rows are written.
  Fixture g(30, 80);
  for (int i = 0; i < 100; ++i) g.write("\r\nline " + std::to_string(i));
  RowSyncPlan plan = g.sync.take();
  EXPECT_EQ(plan.scroll, 0) << "more lines than rows: rewritten, not scrolled";
  EXPECT_EQ(plan.firstRow, 0);
  EXPECT_EQ(plan.lastRow, 29);
  for (int i = 0; i < 5; ++i) g.write("\r\nmore " + std::to_string(i));
  plan = g.sync.take();
  EXPECT_EQ(plan.scroll, 5);
  EXPECT_EQ(plan.firstRow, 25);
  EXPECT_EQ(plan.lastRow, 29);
}

TEST(ConsoleRowSync, BellIsReportedAndShowsNothing) {
  Fixture f(2, 4);
  f.write("a\ab");
  EXPECT_TRUE(f.bell);
  EXPECT_EQ(f.grid.rowText(0), "ab  ");
  Fixture g(2, 4);
  g.write("ab\r\n");
  EXPECT_FALSE(g.bell);
}

// Rows off the grid are never marked: a plan only names rows of the grid.
TEST(ConsoleRowSync, RowsOffTheGridAreNotMarked) {
  ConsoleRowSync sync(3);
  for (int row : {-1, 3, 4}) sync.markRow(row);
  EXPECT_TRUE(sync.take().empty());
  sync.markRow(2);
  sync.markRow(3);
  sync.markRow(0);
  RowSyncPlan plan = sync.take();
  EXPECT_EQ(plan.firstRow, 0);
  EXPECT_EQ(plan.lastRow, 2);
}

}  // namespace
}  // namespace kalvoro
