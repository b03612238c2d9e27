// The console of the web build. In the page it is a grid of cells that this
// file keeps as the page must show them (the grid by the console rules, the
// prompt's colours painted over it) and hands to the host whole, a few
// dozen times a second at most and always before a wait for a key; the page
// draws each byte as its code page 437 glyph, so no byte of a game file
// reaches the page as markup. Under node there is no grid: standard output
// is the console and the keys given to the run the keyboard, as in the
// no-terminal mode of the other systems.
#include <algorithm>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/screen_row_sync.h"
#include "platform/terminal.h"
#include "platform/web/web_host.h"

namespace kalvoro {

namespace {

// The shortest time between two pictures of the grid handed to the page:
// some thirty a second, as drawing one takes the page's own thread a while
// (the run's end waits behind it).
constexpr double kShowEveryMs = 33;

class WebScreen : public Screen {
 public:
  WebScreen(int rows, int cols)
      : grid_(rows, cols), sync_(rows), shown_(size_t(rows) * size_t(cols) * 2, 0) {
    blank(0, rows);
  }
  ~WebScreen() override { show(); }
  WebScreen(const WebScreen&) = delete;
  WebScreen& operator=(const WebScreen&) = delete;

  void write(std::string_view bytes) override {
    if (bytes.empty()) return;
    if (writeToGrid(grid_, sync_, bytes)) ++bells_;
    changed_ = true;
  }
  void clear() override {
    grid_.clear();
    sync_.reset();
    blank(0, grid_.rows());
    cursorRow_ = cursorCol_ = 0;
    changed_ = false;
    unshown_ = true;
  }
  void flush() override {
    if (changed_) {
      syncCells();
      cursorRow_ = grid_.cursorRow();
      cursorCol_ = grid_.cursorCol();
      changed_ = false;
    }
    if (unshown_ && kalvoroHostNow() - lastShown_ >= kShowEveryMs) show();
  }
  ScreenGrid& grid() override { return grid_; }

  void paint(int row, int col, Paint paint, std::string_view bytes) override {
    if (!clipToGrid(grid_, row, col, bytes) || bytes.empty()) return;
    syncCells();  // what was written before goes first, so it cannot cover the paint
    uint8_t* cell = &shown_[(size_t(row) * size_t(grid_.cols()) + size_t(col)) * 2];
    for (char b : bytes) {
      *cell++ = uint8_t(b);
      *cell++ = uint8_t(paint);
    }
    unshown_ = true;
  }
  void hideCursor() override {
    cursorVisible_ = false;
    unshown_ = true;
  }
  void showCursorAt(int row, int col) override {
    cursorRow_ = row;
    cursorCol_ = col;
    cursorVisible_ = true;
    unshown_ = true;
  }

  // Hands the cells to the page now, if it has not seen them yet.
  void show() {
    if (changed_) flush();
    if (!unshown_) return;
    kalvoroHostShowCells(shown_.data(), grid_.rows(), grid_.cols(),
                         cursorVisible_ ? cursorRow_ : -1, cursorCol_, bells_);
    bells_ = 0;
    unshown_ = false;
    lastShown_ = kalvoroHostNow();
  }

 private:
  void blank(int first, int last) {
    const size_t cols = size_t(grid_.cols());
    for (size_t i = size_t(first) * cols; i < size_t(last) * cols; ++i) {
      shown_[2 * i] = ' ';
      shown_[2 * i + 1] = uint8_t(Paint::Plain);
    }
  }
  // Brings the shown cells in line with the grid's rows written since the
  // last time: scrolled as the grid scrolled, the changed rows in plain.
  void syncCells() {
    const RowSyncPlan plan = sync_.take();
    if (plan.empty()) return;
    const size_t rowBytes = size_t(grid_.cols()) * 2;
    if (plan.scroll > 0) {
      std::copy(shown_.begin() + ptrdiff_t(size_t(plan.scroll) * rowBytes), shown_.end(),
                shown_.begin());
      blank(grid_.rows() - plan.scroll, grid_.rows());
    }
    for (int row = plan.firstRow; row <= plan.lastRow; ++row) {
      uint8_t* cell = &shown_[size_t(row) * rowBytes];
      for (int col = 0; col < grid_.cols(); ++col) {
        *cell++ = grid_.cell(row, col);
        *cell++ = uint8_t(Paint::Plain);
      }
    }
    unshown_ = true;
  }

  ScreenGrid grid_;
  ConsoleRowSync sync_;
  std::vector<uint8_t> shown_;  // byte and colour of each cell, row by row
  int cursorRow_ = 0;
  int cursorCol_ = 0;
  bool cursorVisible_ = true;
  int bells_ = 0;
  bool changed_ = false;  // written since the last flush
  bool unshown_ = true;   // the page has not seen the cells as they are
  double lastShown_ = -kShowEveryMs;
};

class WebTerminal : public Terminal {
 public:
  WebTerminal()
      : grid_(kalvoroHostHasGrid() != 0),
        rows_(grid_ ? kalvoroHostRows() : 0),
        cols_(grid_ ? kalvoroHostCols() : 0) {}

  bool hasGrid() const override { return grid_; }
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  bool utf8() const override { return true; }
  void writeDevice(std::string_view bytes) override {
    if (injectedFault(SystemCall::Terminal) == 0)
      kalvoroHostWriteOutput(bytes.data(), bytes.size());
  }
  void writeErrorStream(std::string_view bytes) override {
    if (injectedFault(SystemCall::Terminal) == 0) kalvoroHostWriteError(bytes.data(), bytes.size());
  }
  // The page is the console window the run was started in: the messages of
  // the error stream appear in it.
  bool errorIsConsole() const override { return grid_; }

  ReadStatus readKeyboard(std::string& out, int timeoutMs) override {
    // The page sees the screen before the run waits on it.
    if (screen_ && timeoutMs != 0) screen_->show();
    if (injectedFault(SystemCall::Keyboard) != 0) return ReadStatus::End;
    char buf[4096];
    int n = kalvoroHostReadKeys(buf, sizeof buf, timeoutMs);
    if (n < 0) return ReadStatus::End;
    if (n == 0) return ReadStatus::Nothing;
    out.append(buf, size_t(n));
    return ReadStatus::Data;
  }
  // A page has no signals: closing it ends the worker and the run with it.
  int takeSignal() override { return 0; }
  void setMouseReporting(bool on) override {
    if (grid_) kalvoroHostMouseReporting(on ? 1 : 0);
  }
  std::unique_ptr<Screen> openScreen() override {
    if (!grid_) return nullptr;
    auto screen = std::make_unique<WebScreen>(rows_, cols_);
    screen_ = screen.get();
    return screen;
  }

 private:
  bool grid_;
  int rows_;
  int cols_;
  WebScreen* screen_ = nullptr;  // the console's; no key is read once it is gone
};

}  // namespace

std::unique_ptr<Terminal> openConsoleTerminal() { return std::make_unique<WebTerminal>(); }

}  // namespace kalvoro
