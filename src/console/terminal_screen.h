// TerminalScreen: the Screen of a terminal driven by a character stream. It keeps the
// ScreenGrid and renders every byte the way the grid rules say it should look,
// so the terminal shows what the grid holds: code page 437 glyphs in UTF-8 on
// a UTF-8 terminal; on any other terminal printable ASCII as it is and every
// other byte (controls, 127, bytes from 128 up) as "?". No byte written here
// ever acts on the terminal as a control: the wrap after the last column is
// an explicit CR LF (so the terminal's deferred wrap never matters), LF goes
// out as CR LF, BS as an explicit move and blank (back to the row above from
// column 0), BEL as the bell. Output is gathered in a buffer and goes to the
// device on flush() (or when the buffer grows large).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "platform/screen_grid.h"
#include "platform/terminal.h"

namespace kalvoro {

class TerminalScreen : public Screen {
 public:
  explicit TerminalScreen(Terminal& terminal);

  // Shows bytes by the console rules, in the current colour.
  void write(std::string_view bytes) override;
  // Blanks the grid and the terminal (scroll-back included) in light grey on
  // black and homes the cursor.
  void clear() override;
  // Sends what is buffered to the device.
  void flush() override;
  ScreenGrid& grid() override { return grid_; }

  // Escape sequences that place the glyphs and the cursor outside the grid
  // rules, buffered like write().
  void paint(int row, int col, Paint paint, std::string_view bytes) override;
  void hideCursor() override;
  void showCursorAt(int row, int col) override;

  // Raw terminal output, buffered like write().
  void sendRaw(std::string_view bytes);
  // The terminal text that shows one byte as a glyph (no control effect).
  std::string glyph(unsigned char byte) const;

  Terminal& terminal() { return terminal_; }

 private:
  struct Glyph {
    char bytes[4];
    unsigned char size;
  };

  void backspace();
  // Appends the glyphs of bytes that have no layout effect.
  void appendGlyphs(std::string_view run);

  Terminal& terminal_;
  ScreenGrid grid_;
  bool utf8_;
  std::array<Glyph, 256> glyphs_;
  std::string out_;
};

}  // namespace kalvoro
