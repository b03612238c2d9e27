// KeyDecoder turns the keyboard's byte stream into keys. On a terminal it
// understands the escape sequences of arrows, Shift+Tab, Alt+C and mouse
// reports (SGR, and the older encoding), and Esc in the unambiguous form
// ESC [ 2 7 u that the Windows console's key records are given; in no-terminal mode every byte is
// one key except ESC followed by "c" or "C", which is Alt+C. A sequence that is still incomplete
// stays pending until more bytes come or the caller, after a short wait, calls flushPending (a lone
// Esc is told from a sequence that way). Garbage and sequences that never end are dropped as Other
// keys; the bytes held back are bounded.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "console/key.h"

namespace kalvoro {

class KeyDecoder {
 public:
  explicit KeyDecoder(bool terminalMode) : terminalMode_(terminalMode) {}

  // Adds bytes; complete keys are appended to `keys`.
  void feed(std::string_view bytes, std::deque<Key>& keys);
  // True while bytes of an incomplete sequence are held back.
  bool hasPending() const { return !pending_.empty(); }
  // Decodes what is held back as it stands (a lone Esc, say).
  void flushPending(std::deque<Key>& keys);

 private:
  void step(unsigned char byte, std::deque<Key>& keys);

  bool terminalMode_;
  std::string pending_;
};

}  // namespace kalvoro
