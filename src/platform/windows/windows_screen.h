// WindowsScreen: the Screen of a Windows console. It keeps the ScreenGrid by
// the console rules and writes the screen buffer's cells directly
// (WriteConsoleOutputW), each byte as its code page 437 character whatever
// code page the console uses; nothing goes through the console's character
// stream. Writes only mark rows; flush() brings the buffer in line with the
// grid in a few calls (ConsoleRowSync) and puts the console's cursor where
// the grid's is.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "platform/screen_row_sync.h"

namespace kalvoro {

class WindowsScreen : public Screen {
 public:
  // `output` is the console's screen buffer, of rows x cols cells; it stays
  // the caller's.
  WindowsScreen(HANDLE output, int rows, int cols);

  void write(std::string_view bytes) override;
  void clear() override;
  void flush() override;
  ScreenGrid& grid() override { return grid_; }

  void paint(int row, int col, Paint paint, std::string_view bytes) override;
  void hideCursor() override;
  void showCursorAt(int row, int col) override;

 private:
  // Writes the marked rows (and scrolls) without touching the cursor.
  void syncCells();
  // Writes grid rows first to last in light grey on black.
  void writeRows(int first, int last);

  HANDLE output_;
  ScreenGrid grid_;
  ConsoleRowSync sync_;
  std::array<WCHAR, 256> characters_;
  std::vector<CHAR_INFO> cells_;  // one write's worth of cells
  DWORD cursorSize_ = 25;         // the cursor's shape as found
  bool changed_ = false;          // written since the last flush
  bool bell_ = false;             // a BEL since the last flush
};

}  // namespace kalvoro
