// TerminalScreen: the console as a terminal with a grid. It keeps the
// ScreenGrid and renders every byte the way the grid rules say it should look:
// code page 437 glyphs in UTF-8 (or "?" for control bytes on a terminal that is
// not UTF-8), explicit wraps, BS that blanks, scrolling. Output is gathered in
// a buffer and goes to the device on flush().
#pragma once

#include <string>
#include <string_view>

#include "console/screen_grid.h"
#include "console/terminal.h"

namespace kalvoro {

class TerminalScreen {
 public:
  explicit TerminalScreen(Terminal& terminal);

  // Shows bytes by the console rules, in the current colour.
  void write(std::string_view bytes);
  // Blanks the grid and the terminal (scroll-back included) in light grey on
  // black and homes the cursor.
  void clear();
  // Sends what is buffered to the device.
  void flush();

  // Raw terminal output for the failure prompt: escape sequences that draw
  // outside the grid rules. Buffered like write().
  void sendRaw(std::string_view bytes);
  // The terminal text that shows one byte as a glyph (no control effect).
  std::string glyph(unsigned char byte) const;

  ScreenGrid& grid() { return grid_; }
  Terminal& terminal() { return terminal_; }

 private:
  Terminal& terminal_;
  ScreenGrid grid_;
  bool utf8_;
  std::string out_;
};

}  // namespace kalvoro
