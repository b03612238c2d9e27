#include "platform/web/web_keys.h"

namespace kalvoro {

std::string webKeyBytes(const WebKey& key) {
  KeyPress press{key.name, key.character, (key.modifiers & kWebAlt) != 0,
                 (key.modifiers & kWebCtrl) != 0, (key.modifiers & kWebShift) != 0};
  // The page names the letter of Ctrl with a letter; a terminal sends its
  // control character. Ctrl with anything else types nothing.
  if (press.name == KeyName::Character && press.ctrl && !press.alt) {
    char32_t& c = press.character;
    if (c >= U'a' && c <= U'z') {
      c -= U'a' - 1;
    } else if (c >= U'A' && c <= U'Z') {
      c -= U'A' - 1;
    } else if (c == U'[') {
      c = 0x1b;
    } else {
      press.name = KeyName::Other;
    }
  }
  return keyPressBytes(press);
}

std::string webClickBytes(int row, int col) {
  return "\x1b[<0;" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + "M";
}

}  // namespace kalvoro
