// A key press as a platform that reports keys as events reports it (the
// Windows console's key records, the page's keyboard events), and the bytes
// a terminal sends for it, which the program's key decoder reads
// (console/key_decoder.h): a character as its code page 437 byte, the keys
// without one as escape sequences, Esc in the unambiguous form ESC [ 2 7 u
// (a key event is never half a sequence, so an Esc followed at once by "c"
// is never Alt+C), Alt+C as ESC c. Each platform maps its own event to a
// KeyPress; the choices of which bytes a press gives are made here once.
#pragma once

#include <string>

namespace kalvoro {

// The keys without a character of their own.
enum class KeyName {
  Character,  // `character` holds what the key types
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

struct KeyPress {
  KeyName name = KeyName::Other;
  // What the key types, a control character included (Ctrl+A types 1,
  // Ctrl+[ types Esc); 0 for nothing.
  char32_t character = 0;
  bool alt = false;  // Alt with Ctrl is AltGr, which types characters
  bool ctrl = false;
  bool shift = false;
};

// The bytes of one press (empty for a press that means nothing to the
// program). Alt alone is a command, of which the run knows one: Alt+C.
std::string keyPressBytes(const KeyPress& key);

}  // namespace kalvoro
