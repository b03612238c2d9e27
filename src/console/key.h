// Key: one decoded keypress, as the failure prompt and the cancel check see it.
#pragma once

namespace kalvoro {

enum class KeyKind {
  Char,  // an ordinary byte key; `ch` holds it (Ctrl+C arrives as 3)
  Enter,
  Esc,  // a lone Esc
  Tab,
  BackTab,  // Shift+Tab
  Left,
  Right,
  AltC,       // cancels the run
  MouseLeft,  // left button pressed at (row, col), 0-based grid cells
  Other,      // a recognised sequence with no meaning here
};

struct Key {
  KeyKind kind = KeyKind::Other;
  unsigned char ch = 0;
  int row = 0;
  int col = 0;
};

}  // namespace kalvoro
