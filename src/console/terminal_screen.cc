#include "console/terminal_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace kalvoro {

namespace {

// Buffered output beyond this goes to the device at once, so a long listing
// never piles up in memory between two flushes.
constexpr size_t kFlushSize = 1 << 16;

// Light grey on black, home, erase the screen and the scroll-back.
constexpr std::string_view kClearSequence = "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[3J";

// Select graphic rendition of each paint.
constexpr std::string_view kPaintSequence[] = {
    "\x1b[0;37;40m",    // Plain: light grey on black
    "\x1b[0;1;37;41m",  // Box: bright white on red
    "\x1b[0;1;37;44m",  // Choice: bright white on blue
};

// The bytes with an effect of their own: BEL, BS, LF, CR.
bool isLayoutByte(unsigned char b) { return b == 7 || b == 8 || b == 10 || b == 13; }
bool isPlainAscii(unsigned char b) { return b >= 32 && b < 127; }

}  // namespace

TerminalScreen::TerminalScreen(Terminal& terminal)
    : terminal_(terminal), grid_(terminal.rows(), terminal.cols()), utf8_(terminal.utf8()) {
  for (int b = 0; b < 256; ++b) {
    Glyph& g = glyphs_[b];
    if (utf8_) {
      std::string_view text = cp437Glyph(static_cast<unsigned char>(b));
      std::memcpy(g.bytes, text.data(), text.size());
      g.size = static_cast<unsigned char>(text.size());
    } else {
      g.bytes[0] = (b >= 32 && b < 127) ? static_cast<char>(b) : '?';
      g.size = 1;
    }
  }
}

void TerminalScreen::write(std::string_view bytes) {
  const size_t cols = size_t(grid_.cols());
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    switch (b) {
      case 7:
        out_ += '\a';
        ++i;
        continue;
      case 8:
        backspace();
        ++i;
        continue;
      case 10:
        out_ += "\r\n";
        grid_.put(b);
        ++i;
        continue;
      case 13:
        out_ += '\r';
        grid_.put(b);
        ++i;
        continue;
      default:
        break;
    }
    // A run of ordinary bytes up to the end of the cursor's row.
    size_t room = cols - size_t(grid_.cursorCol());
    size_t limit = std::min(bytes.size(), i + room);
    size_t end = i;
    while (end < limit && !isLayoutByte(static_cast<unsigned char>(bytes[end]))) ++end;
    std::string_view run = bytes.substr(i, end - i);
    appendGlyphs(run);
    grid_.putText(run);
    if (run.size() == room) out_ += "\r\n";  // the wrap, made explicit
    i = end;
  }
  if (out_.size() >= kFlushSize) flush();
}

void TerminalScreen::appendGlyphs(std::string_view run) {
  size_t i = 0;
  while (i < run.size()) {
    size_t same = i;  // printable ASCII goes out as it is, in one piece
    while (same < run.size() && isPlainAscii(static_cast<unsigned char>(run[same]))) ++same;
    out_.append(run.data() + i, same - i);
    if (same == run.size()) break;
    const Glyph& g = glyphs_[static_cast<unsigned char>(run[same])];
    out_.append(g.bytes, g.size);
    i = same + 1;
  }
}

// The cursor is never left in a pending wrap (a wrap is an explicit CR LF),
// so "\b \b" blanks the cell to the left and steps back onto it. From column
// 0 the cursor goes up a row to the last column, where the cell is erased in
// place so that no wrap is triggered.
void TerminalScreen::backspace() {
  int row = grid_.cursorRow();
  int col = grid_.cursorCol();
  if (col > 0) {
    out_ += "\b \b";
  } else if (row > 0) {
    out_ += "\x1b[A\x1b[";
    out_ += std::to_string(grid_.cols());
    out_ += "G\x1b[X";
  }
  grid_.put(8);
}

void TerminalScreen::clear() {
  grid_.clear();
  out_ += kClearSequence;
}

void TerminalScreen::flush() {
  if (out_.empty()) return;
  terminal_.writeDevice(out_);
  out_.clear();
}

void TerminalScreen::sendRaw(std::string_view bytes) { out_.append(bytes); }

namespace {

void appendMove(std::string& out, int row, int col) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(col + 1);
  out += 'H';
}

}  // namespace

void TerminalScreen::paint(int row, int col, Paint paint, std::string_view bytes) {
  if (!clipToGrid(grid_, row, col, bytes)) return;
  appendMove(out_, row, col);
  out_ += kPaintSequence[static_cast<int>(paint)];
  for (unsigned char b : bytes) out_.append(glyphs_[b].bytes, glyphs_[b].size);
}

void TerminalScreen::hideCursor() { out_ += "\x1b[?25l"; }

void TerminalScreen::showCursorAt(int row, int col) {
  appendMove(out_, row, col);
  out_ += "\x1b[?25h";
}

std::string TerminalScreen::glyph(unsigned char byte) const {
  const Glyph& g = glyphs_[byte];
  return std::string(g.bytes, g.size);
}

}  // namespace kalvoro
