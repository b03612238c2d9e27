/*
 * Turns one key press into the bytes a terminal would send for it, with text as code page 437;
 * empty means the key sends nothing.
 */
#include "platform/key_press.h"

#include "platform/cp437.h"

namespace kalvoro {

namespace {

constexpr const char* kEscBytes = "\x1b[27u";

}  // namespace

std::string keyPressBytes(const KeyPress& key) {
  // Alt without Ctrl ends here for every key, so Alt+Left gives nothing; with Ctrl also held, Alt
  // is ignored.
  if (key.alt && !key.ctrl) {
    const bool isC =
        key.name == KeyName::Character && (key.character == U'c' || key.character == U'C');
    // Split in two because "\x1bc" would be read as one hex escape.
    return isC ? "\x1b"
                 "c"
               : "";
  }
  switch (key.name) {
    case KeyName::Left:
      return "\x1b[D";
    case KeyName::Right:
      return "\x1b[C";
    case KeyName::Up:
      return "\x1b[A";
    case KeyName::Down:
      return "\x1b[B";
    case KeyName::Escape:
      return kEscBytes;
    case KeyName::Tab:
      return key.shift ? "\x1b[Z" : "\t";
    case KeyName::Enter:
      return "\r";
    case KeyName::Backspace:
      return "\x7f";
    case KeyName::Other:
      return "";
    case KeyName::Character:
      break;
  }
  if (key.character == 0) return "";
  if (key.character == 0x1b) return kEscBytes;
  // One byte, not UTF-8: U+00E9 gives 130, U+20AC gives '?'.
  return std::string(1, char(unicodeToCp437(key.character)));
}

}  // namespace kalvoro
