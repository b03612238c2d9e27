// The page's keys and clicks as the keyboard bytes a terminal sends, which
// the program's key decoder reads (console/key_decoder.h): a character as
// its code page 437 byte, the keys without one as escape sequences, Esc in
// the unambiguous form ESC [ 2 7 u, Alt+C as ESC c, a left click as an SGR
// mouse report. Pure, so the native build tests it too; the worker calls it
// through the exports of web_exports.cc.
#pragma once

#include <string>

namespace kalvoro {

// The keys the page names (KeyboardEvent.key) that have no character of
// their own, by the numbers the page's script sends.
enum class WebKeyName {
  Character = 0,  // `character` holds what the key types
  Left,
  Right,
  Up,
  Down,
  Escape,
  Tab,
  Enter,
  Backspace,
  Other,  // any other key: Shift alone, F1, ...
};

// Modifier bits, as the page's script sends them.
constexpr int kWebAlt = 1;
constexpr int kWebCtrl = 2;
constexpr int kWebShift = 4;

struct WebKey {
  WebKeyName name = WebKeyName::Other;
  char32_t character = 0;
  int modifiers = 0;
};

// The bytes of one key press (empty for a key that types nothing).
std::string webKeyBytes(const WebKey& key);
// The bytes of a left click on the cell at (row, col), from 0.
std::string webClickBytes(int row, int col);

}  // namespace kalvoro
