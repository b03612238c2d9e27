// The console mode on a real console. These tests need the process to have
// a console (run them in a terminal: scripts/check_console_wine.sh does so
// under Wine); without one they are skipped. The screen tests draw on a
// screen buffer of their own, so the visible one is left alone.
#include "platform/windows/windows_console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/windows/windows_screen.h"

namespace kalvoro {
namespace {

// The low four bits are the foreground, the next four the background: 0x07 is light grey on black,
// 0x4F bright white on red, 0x1F bright white on blue.
constexpr WORD kPlain = 0x07, kBox = 0x4F, kChoice = 0x1F;

// Opens the console by name instead of using the standard handle, so redirected output does not
// hide it; the handle must also answer a query before it counts.
bool haveConsole() {
  HANDLE out =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  bool ok = ::GetConsoleScreenBufferInfo(out, &info) != 0;
  ::CloseHandle(out);
  return ok;
}

// A screen buffer of the test's own, with a WindowsScreen on it.
class WindowsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip keeps the test body from running, but TearDown still runs, with buffer_ null and
    // screen_ empty.
    if (!haveConsole()) GTEST_SKIP() << "no console";
    buffer_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(buffer_, INVALID_HANDLE_VALUE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(buffer_, &info));
    // More rows than the window shows, as consoles have by default.
    COORD taller{info.dwSize.X, SHORT(info.dwSize.Y + 20)};
    // If the console refuses the new size, the test goes on with the old one; rows_ and cols_ must
    // match the buffer for the whole-buffer reads below.
    if (::SetConsoleScreenBufferSize(buffer_, taller)) info.dwSize = taller;
    rows_ = info.dwSize.Y;
    cols_ = info.dwSize.X;
    screen_ = std::make_unique<WindowsScreen>(buffer_, rows_, cols_);
  }
  void TearDown() override {
    // The screen was built on this handle, so it goes before the handle is closed.
    screen_.reset();
    if (buffer_ && buffer_ != INVALID_HANDLE_VALUE) ::CloseHandle(buffer_);
  }

  // Rows first to last of the buffer, in one read.
  std::vector<CHAR_INFO> readRows(int first, int last) {
    const int count = last - first + 1;
    std::vector<CHAR_INFO> cells(static_cast<size_t>(count) * static_cast<size_t>(cols_));
    // The edges of a SMALL_RECT are inclusive, hence cols_ - 1. Cells come row by row: with 80
    // columns, rows 3 to 5 give 240 cells.
    SMALL_RECT area{0, SHORT(first), SHORT(cols_ - 1), SHORT(last)};
    // An EXPECT, since an ASSERT returns without a value and would not compile in a function that
    // returns one.
    EXPECT_TRUE(::ReadConsoleOutputW(buffer_, cells.data(), COORD{SHORT(cols_), SHORT(count)},
                                     COORD{0, 0}, &area));
    return cells;
  }
  std::vector<CHAR_INFO> readRow(int row) { return readRows(row, row); }
  // Cells as code page 437 bytes (byte 0 reads back as a blank).
  static std::string textOf(const CHAR_INFO* cells, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += char(unicodeToCp437(cells[i].Char.UnicodeChar));
    return text;
  }
  // The temporary vector lives until the end of the full expression, so the pointer stays valid
  // while textOf runs.
  std::string rowText(int row) { return textOf(readRow(row).data(), cols_); }
  std::string expectedText(int row) {
    std::string text = screen_->grid().rowText(row);
    for (char& c : text) {
      if (c == 0) c = ' ';
      // The display glyphs of the controls read back as their glyphs.
      c = char(unicodeToCp437(cp437ToUnicode(static_cast<unsigned char>(c))));
    }
    return text;
  }
  // Fits only a buffer with nothing painted on it, since each cell must have the plain attribute.
  // A failed ASSERT leaves just this helper, so callers that loop check HasFatalFailure().
  void expectBufferMatchesGrid(const std::string& context) {
    const std::vector<CHAR_INFO> cells = readRows(0, rows_ - 1);
    for (int r = 0; r < rows_; ++r) {
      const CHAR_INFO* row = &cells[size_t(r) * size_t(cols_)];
      ASSERT_EQ(textOf(row, cols_), expectedText(r)) << "row " << r << " after " << context;
      for (int c = 0; c < cols_; ++c) ASSERT_EQ(row[c].Attributes, kPlain) << "row " << r;
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(buffer_, &info);
    EXPECT_EQ(info.dwCursorPosition.Y, screen_->grid().cursorRow()) << context;
    EXPECT_EQ(info.dwCursorPosition.X, screen_->grid().cursorCol()) << context;
  }

  HANDLE buffer_ = nullptr;
  int rows_ = 0, cols_ = 0;
  std::unique_ptr<WindowsScreen> screen_;
};

TEST_F(WindowsScreenTest, BytesShowAsCodePage437CharactersInLightGreyOnBlack) {
  screen_->clear();
  // The length is given because a C string would end at the zero byte. Of the 11 bytes, \r\n moves
  // to row 1 and nine fill columns 0 to 8; 0x1b must show as an arrow, not start an escape
  // sequence.
  screen_->write(std::string("\r\nab\x82\x00\x01\x1b\xc4\xff|", 11));
  screen_->flush();
  std::vector<CHAR_INFO> row = readRow(1);
  const char32_t expected[] = {U'a',      U'b',      U'\u00E9', U' ', U'\u263A',
                               U'\u2190', U'\u2500', U'\u00A0', U'|'};
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(char32_t(row[i].Char.UnicodeChar), expected[i]) << "column " << i;
    EXPECT_EQ(row[i].Attributes, kPlain) << "column " << i;
  }
  expectBufferMatchesGrid("one line");
}

TEST_F(WindowsScreenTest, NothingShowsBeforeTheFlush) {
  screen_->clear();
  screen_->write("\r\nheld back");
  EXPECT_EQ(rowText(1).substr(0, 9), std::string(9, ' '));
  screen_->flush();
  EXPECT_EQ(rowText(1).substr(0, 9), "held back");
}

TEST_F(WindowsScreenTest, ScrollingAndWrappingKeepTheBufferInLineWithTheGrid) {
  screen_->clear();
  // Flushed after every few lines: the buffer scrolls by what the grid
  // scrolled; and once after more lines than the buffer has rows.
  for (int i = 0; i < rows_ + 7; ++i) {
    screen_->write("\r\nline " + std::to_string(i) + std::string(size_t(i % 3) * 40, '='));
    if (i % 4 == 3) {
      screen_->flush();
      expectBufferMatchesGrid("line " + std::to_string(i));
      if (HasFatalFailure()) return;
    }
  }
  // With no flush in between, the grid scrolls by more rows than the buffer has, so nothing from
  // the last flush may remain.
  for (int i = 0; i < 2 * rows_; ++i) screen_->write("\r\nmore " + std::to_string(i));
  screen_->flush();
  expectBufferMatchesGrid("more lines than rows");

  // The fixed seed gives the same bytes on each run, so a failing step can be repeated.
  std::mt19937 random(11);
  const char alphabet[] = "xy \r\n\b\x82";
  for (int step = 0; step < 60 && !HasFatalFailure(); ++step) {
    std::string bytes(random() % 200, ' ');
    // The - 1 leaves out the closing zero, so there are seven bytes to pick from.
    for (char& b : bytes) b = alphabet[random() % (sizeof alphabet - 1)];
    screen_->write(bytes);
    if (step % 3 == 2) {
      screen_->flush();
      expectBufferMatchesGrid("random step " + std::to_string(step));
    }
  }
}

TEST_F(WindowsScreenTest, ClearBlanksTheWholeBufferAndHomesTheCursor) {
  DWORD done = 0;
  const DWORD cells = DWORD(rows_) * DWORD(cols_);
  ::FillConsoleOutputCharacterW(buffer_, L'#', cells, COORD{0, 0}, &done);
  ::FillConsoleOutputAttribute(buffer_, 0x1E, cells, COORD{0, 0}, &done);
  ::SetConsoleCursorPosition(buffer_, COORD{5, SHORT(rows_ - 1)});
  // No flush follows, so clear() has to reach the buffer by itself, over text, colours and a
  // cursor position set without going through the screen.
  screen_->clear();
  expectBufferMatchesGrid("clear");
  EXPECT_EQ(rowText(rows_ - 1), std::string(size_t(cols_), ' '));
}

TEST_F(WindowsScreenTest, PaintColoursCellsAndLeavesTheGridAlone) {
  screen_->clear();
  screen_->write("\r\nunder the box");
  screen_->flush();
  screen_->paint(1, 2, Paint::Box, "\xda\xc4\xbf");
  // Six characters with the spaces, so columns 6 to 11 change colour, Q stands at 7 and column 12
  // stays plain.
  screen_->paint(1, 6, Paint::Choice, " Quit ");
  screen_->paint(2, cols_ - 2, Paint::Box, "abcd");  // cut at the right edge
  // The characters for columns -2 and -1 are dropped, so y lands in column 0 and z in column 1.
  screen_->paint(3, -2, Paint::Box, "wxyz");         // starts left of the grid
  screen_->paint(rows_, 0, Paint::Box, "gone");      // below the grid
  screen_->flush();
  std::vector<CHAR_INFO> row = readRow(1);
  EXPECT_EQ(row[1].Char.UnicodeChar, L'n');
  EXPECT_EQ(row[1].Attributes, kPlain);
  EXPECT_EQ(row[2].Char.UnicodeChar, L'\u250C');
  EXPECT_EQ(row[2].Attributes, kBox);
  EXPECT_EQ(row[4].Char.UnicodeChar, L'\u2510');
  EXPECT_EQ(row[6].Attributes, kChoice);
  EXPECT_EQ(row[7].Char.UnicodeChar, L'Q');
  EXPECT_EQ(row[7].Attributes, kChoice);
  EXPECT_EQ(row[12].Attributes, kPlain);
  EXPECT_EQ(rowText(2).substr(size_t(cols_ - 2)), "ab");
  EXPECT_EQ(readRow(2)[size_t(cols_ - 1)].Attributes, kBox);
  EXPECT_EQ(rowText(3).substr(0, 3), "yz ");
  EXPECT_EQ(screen_->grid().rowText(1).substr(0, 14), "under the box ") << "the grid is unchanged";

  // Painting the grid's own cells back in Plain restores the row.
  screen_->paint(1, 0, Paint::Plain, screen_->grid().rowText(1));
  screen_->paint(2, 0, Paint::Plain, screen_->grid().rowText(2));
  screen_->paint(3, 0, Paint::Plain, screen_->grid().rowText(3));
  screen_->flush();
  expectBufferMatchesGrid("restore");
}

TEST_F(WindowsScreenTest, CursorHidesAndShowsAtACell) {
  screen_->hideCursor();
  CONSOLE_CURSOR_INFO cursor{};
  ::GetConsoleCursorInfo(buffer_, &cursor);
  EXPECT_FALSE(cursor.bVisible);
  // Row first, then column, whereas a COORD has the column in X. No flush follows this call or
  // hideCursor(), so both have to act at once.
  screen_->showCursorAt(3, 4);
  ::GetConsoleCursorInfo(buffer_, &cursor);
  EXPECT_TRUE(cursor.bVisible);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(buffer_, &info);
  EXPECT_EQ(info.dwCursorPosition.Y, 3);
  EXPECT_EQ(info.dwCursorPosition.X, 4);
}

// The console's input: records put into the queue come back as the bytes
// the key decoder reads; the modes are the run's while it lasts and as they
// were afterwards.
class WindowsConsoleInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveConsole()) GTEST_SKIP() << "no console";
    // Write access is needed to flush the queue and to put records into it.
    input_ = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(input_, INVALID_HANDLE_VALUE);
    ::FlushConsoleInputBuffer(input_);
  }
  void TearDown() override {
    if (input_ && input_ != INVALID_HANDLE_VALUE) ::CloseHandle(input_);
  }
  DWORD modes() {
    DWORD m = 0;
    ::GetConsoleMode(input_, &m);
    return m;
  }
  void put(std::vector<INPUT_RECORD> records) {
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleInputW(input_, records.data(), DWORD(records.size()), &written));
  }
  static INPUT_RECORD key(WORD vk, WCHAR ch, DWORD control = 0, bool down = true) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = 1;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.uChar.UnicodeChar = ch;
    r.Event.KeyEvent.dwControlKeyState = control;
    return r;
  }
  static INPUT_RECORD mouse(int row, int col, DWORD buttons) {
    INPUT_RECORD r{};
    r.EventType = MOUSE_EVENT;
    // COORD takes the column first. The event flags stay 0, which marks a press or release.
    r.Event.MouseEvent.dwMousePosition = COORD{SHORT(col), SHORT(row)};
    r.Event.MouseEvent.dwButtonState = buttons;
    return r;
  }
  // Everything that arrives within a short time.
  static std::string readAll(Terminal& t) {
    std::string out;
    // Reads until a call brings no data, since the records may take more than one read.
    while (t.readKeyboard(out, 200) == ReadStatus::Data) {
    }
    return out;
  }

  HANDLE input_ = nullptr;
};

TEST_F(WindowsConsoleInputTest, GridIsTheWholeScreenBuffer) {
  HANDLE out =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(out, &info);
  ::CloseHandle(out);
  std::unique_ptr<Terminal> t = openWindowsConsole();
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->hasGrid());
  EXPECT_EQ(t->rows(), info.dwSize.Y);
  EXPECT_EQ(t->cols(), info.dwSize.X);
}

TEST_F(WindowsConsoleInputTest, ModesOfTheRunAndOfThePromptAreGivenBack) {
  const DWORD before = modes();
  {
    std::unique_ptr<Terminal> t = openWindowsConsole();
    ASSERT_TRUE(t);
    // With processed input off, Ctrl+C arrives as a key instead of a signal.
    EXPECT_EQ(modes() & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                         ENABLE_MOUSE_INPUT),
              0u);
    t->setMouseReporting(true);
    EXPECT_TRUE(modes() & ENABLE_MOUSE_INPUT);
    // Quick edit would take clicks for selecting text, so they would not arrive as mouse records.
    EXPECT_FALSE(modes() & ENABLE_QUICK_EDIT_MODE);
    EXPECT_FALSE(modes() & ENABLE_PROCESSED_INPUT);
    t->setMouseReporting(false);
    EXPECT_FALSE(modes() & ENABLE_MOUSE_INPUT);
    EXPECT_EQ(modes() & ENABLE_QUICK_EDIT_MODE, before & ENABLE_QUICK_EDIT_MODE);
    t->setMouseReporting(true);  // left on: the way out puts it back
  }
  // The extended flag is set on both sides because changing quick edit needs it, so it may differ
  // afterwards.
  EXPECT_EQ(modes() | ENABLE_EXTENDED_FLAGS, before | ENABLE_EXTENDED_FLAGS);
}

TEST_F(WindowsConsoleInputTest, RecordsArriveAsKeyBytes) {
  std::unique_ptr<Terminal> t = openWindowsConsole();
  ASSERT_TRUE(t);
  std::string out;
  EXPECT_EQ(t->readKeyboard(out, 0), ReadStatus::Nothing);
  put({key('A', L'a'), key('A', L'a', 0, false), key(VK_TAB, L'\t', SHIFT_PRESSED),
       key(VK_RIGHT, 0), key(VK_ESCAPE, 0x1B), key('C', 3, LEFT_CTRL_PRESSED),
       key('C', L'c', LEFT_ALT_PRESSED), key(VK_RETURN, L'\r'), key(0xDE, L'\u00E9')});
  // The literal is split after \x1b because a hex escape takes in following hex digits, and c is
  // one.
  EXPECT_EQ(readAll(*t),
            "a\x1b[Z\x1b[C\x1b[27u\x03\x1b"
            "c\r\x82");
  t->setMouseReporting(true);
  // Row 13, column 42 becomes 43;14, column first and counted from 1; the release adds nothing.
  put({mouse(13, 42, FROM_LEFT_1ST_BUTTON_PRESSED), mouse(13, 42, 0)});
  EXPECT_EQ(readAll(*t), "\x1b[<0;43;14M");
  t->setMouseReporting(false);
  // Ctrl+C came through as byte 3 and must not count as a signal as well.
  EXPECT_EQ(t->takeSignal(), 0);
}

}  // namespace
}  // namespace kalvoro
