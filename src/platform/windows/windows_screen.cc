/*
 * Two routes lead to the console: text changes the grid and waits as row marks until syncCells()
 * carries it out, while paint() sends coloured cells at once and leaves the grid as it is. Both
 * build their cells in cells_, through the same byte-to-character table. Repainting a row from the
 * grid therefore covers any paint on it, and paint() must sync pending text first.
 */
#include "platform/windows/windows_screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace kalvoro {

namespace {

constexpr WORD kPlainColour = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr WORD kBrightWhite = kPlainColour | FOREGROUND_INTENSITY;
// Plain, Box, Choice, in the order of Paint.
constexpr WORD kPaintColour[] = {kPlainColour, kBrightWhite | BACKGROUND_RED,
                                 kBrightWhite | BACKGROUND_BLUE};

// At most this many cells go to the console in one call, well below what
// older consoles take in one message.
constexpr int kCellsPerWrite = 8192;

// Takes the row first although COORD holds X first; for a block's size it is called as (height,
// width).
COORD coord(int row, int col) { return COORD{SHORT(col), SHORT(row)}; }

}  // namespace

WindowsScreen::WindowsScreen(HANDLE output, int rows, int cols)
    : output_(output), grid_(rows, cols), sync_(rows) {
  for (int b = 0; b < 256; ++b) {
    // Byte 0 is a blank; every other byte its code page 437 character.
    char32_t c = b == 0 ? U' ' : cp437ToUnicode(static_cast<unsigned char>(b));
    // Code page 437 characters all fit in one UTF-16 unit, so the narrowing loses nothing.
    characters_[size_t(b)] = WCHAR(c);
  }
  CONSOLE_CURSOR_INFO info{};
  if (::GetConsoleCursorInfo(output_, &info)) cursorSize_ = info.dwSize;
}

void WindowsScreen::write(std::string_view bytes) {
  if (bytes.empty()) return;
  // Only ever sets bell_, so a later write without a BEL cannot cancel one still waiting.
  if (writeToGrid(grid_, sync_, bytes)) bell_ = true;
  changed_ = true;
}

void WindowsScreen::clear() {
  grid_.clear();
  // The console is blanked directly below, so rows marked earlier need no write.
  sync_.reset();
  const DWORD cells = DWORD(grid_.rows()) * DWORD(grid_.cols());
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(output_, L' ', cells, coord(0, 0), &done);
  ::FillConsoleOutputAttribute(output_, kPlainColour, cells, coord(0, 0), &done);
  ::SetConsoleCursorPosition(output_, coord(0, 0));
  changed_ = false;
}

void WindowsScreen::flush() {
  // Comes before the changed_ test, so a BEL followed by clear() still sounds.
  if (bell_) {
    ::MessageBeep(MB_OK);  // one bell per flush, however many BELs came
    bell_ = false;
  }
  if (!changed_) return;
  // A paint() may have taken the plan already; changed_ is still set then, so the cursor is moved
  // all the same.
  syncCells();
  ::SetConsoleCursorPosition(output_, coord(grid_.cursorRow(), grid_.cursorCol()));
  changed_ = false;
}

void WindowsScreen::syncCells() {
  const RowSyncPlan plan = sync_.take();
  if (plan.scroll > 0) {
    // With 25 rows and a scroll of 2, rows 2 to 24 move up to row 0 and the bottom two are
    // blanked. This precedes writeRows(), or freshly written rows would be shifted too.
    const SMALL_RECT moved{0, SHORT(plan.scroll), SHORT(grid_.cols() - 1), SHORT(grid_.rows() - 1)};
    const CHAR_INFO blank{{L' '}, kPlainColour};
    ::ScrollConsoleScreenBufferW(output_, &moved, nullptr, coord(0, 0), &blank);
  }
  if (plan.lastRow >= plan.firstRow) writeRows(plan.firstRow, plan.lastRow);
}

void WindowsScreen::writeRows(int first, int last) {
  const int cols = grid_.cols();
  // At 80 columns this is 102 rows, so 25 rows take one call; the minimum of 1 keeps the loop
  // advancing on very wide rows.
  const int rowsPerWrite = std::max(1, kCellsPerWrite / cols);
  for (int top = first; top <= last; top += rowsPerWrite) {
    const int count = std::min(rowsPerWrite, last - top + 1);
    cells_.resize(size_t(count) * size_t(cols));
    CHAR_INFO* cell = cells_.data();
    for (int row = top; row < top + count; ++row) {
      for (int col = 0; col < cols; ++col, ++cell) {
        cell->Char.UnicodeChar = characters_[grid_.cell(row, col)];
        cell->Attributes = kPlainColour;
      }
    }
    // Edges are inclusive, and the call overwrites the rectangle with the area it wrote, so each
    // pass needs a new one.
    SMALL_RECT area{0, SHORT(top), SHORT(cols - 1), SHORT(top + count - 1)};
    ::WriteConsoleOutputW(output_, cells_.data(), coord(count, cols), coord(0, 0), &area);
  }
}

void WindowsScreen::paint(int row, int col, Paint paint, std::string_view bytes) {
  if (!clipToGrid(grid_, row, col, bytes) || bytes.empty()) return;
  syncCells();  // what was written before goes first, so it cannot cover the paint
  const WORD colour = kPaintColour[static_cast<int>(paint)];
  cells_.resize(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    cells_[i].Char.UnicodeChar = characters_[static_cast<unsigned char>(bytes[i])];
    cells_[i].Attributes = colour;
  }
  SMALL_RECT area{SHORT(col), SHORT(row), SHORT(col + int(bytes.size()) - 1), SHORT(row)};
  ::WriteConsoleOutputW(output_, cells_.data(), coord(1, int(bytes.size())), coord(0, 0), &area);
}

void WindowsScreen::hideCursor() {
  // The size must be 1 to 100 even for a hidden cursor, or the call fails.
  const CONSOLE_CURSOR_INFO hidden{cursorSize_, FALSE};
  ::SetConsoleCursorInfo(output_, &hidden);
}

void WindowsScreen::showCursorAt(int row, int col) {
  ::SetConsoleCursorPosition(output_, coord(row, col));
  // Shown only after the move, so it does not appear at its old place.
  const CONSOLE_CURSOR_INFO shown{cursorSize_, TRUE};
  ::SetConsoleCursorInfo(output_, &shown);
}

}  // namespace kalvoro
