#include "platform/web/web_keys.h"

#include "platform/cp437.h"

namespace kalvoro {

std::string webKeyBytes(const WebKey& key) {
  const bool alt = (key.modifiers & kWebAlt) != 0;
  const bool ctrl = (key.modifiers & kWebCtrl) != 0;
  // Alt with Ctrl is AltGr, which types characters; Alt alone is a command,
  // of which the run knows one.
  if (alt && !ctrl) {
    bool isC =
        key.name == WebKeyName::Character && (key.character == U'c' || key.character == U'C');
    return isC ? "\x1b"
                 "c"
               : "";
  }
  switch (key.name) {
    case WebKeyName::Left:
      return "\x1b[D";
    case WebKeyName::Right:
      return "\x1b[C";
    case WebKeyName::Up:
      return "\x1b[A";
    case WebKeyName::Down:
      return "\x1b[B";
    case WebKeyName::Escape:
      return "\x1b[27u";
    case WebKeyName::Tab:
      return (key.modifiers & kWebShift) ? "\x1b[Z" : "\t";
    case WebKeyName::Enter:
      return "\r";
    case WebKeyName::Backspace:
      return "\x7f";
    case WebKeyName::Other:
      return "";
    case WebKeyName::Character:
      break;
  }
  char32_t c = key.character;
  if (ctrl && !alt) {
    // Ctrl with a letter types its control character, as on a terminal.
    if (c >= U'a' && c <= U'z')
      c -= U'a' - 1;
    else if (c >= U'A' && c <= U'Z')
      c -= U'A' - 1;
    else if (c == U'[')
      return "\x1b[27u";
    else
      return "";
  }
  if (c == 0) return "";
  return std::string(1, char(unicodeToCp437(c)));
}

std::string webClickBytes(int row, int col) {
  return "\x1b[<0;" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + "M";
}

}  // namespace kalvoro
