#include "platform/windows/windows_keys.h"

#include <string_view>

#include "platform/cp437.h"

namespace kalvoro {

namespace {

using namespace console_input;

// Esc as an escape sequence of its own, so that an Esc followed at once by
// "c" is never taken for Alt+C and needs no wait to be told from a sequence.
constexpr std::string_view kEscBytes = "\x1b[27u";
constexpr std::string_view kAltCBytes =
    "\x1b"
    "c";

struct KeySequence {
  uint16_t virtualKey;
  std::string_view bytes;
};

// Keys without a character of their own, as a terminal sends them.
constexpr KeySequence kSequences[] = {
    {kVkLeft, "\x1b[D"}, {kVkRight, "\x1b[C"},   {kVkUp, "\x1b[A"},
    {kVkDown, "\x1b[B"}, {kVkEscape, kEscBytes},
};

// The bytes of one press, or empty.
std::string_view keyBytes(const ConsoleKeyRecord& key, char& scratch) {
  const bool alt = (key.controlKeys & (kLeftAlt | kRightAlt)) != 0;
  const bool ctrl = (key.controlKeys & (kLeftCtrl | kRightCtrl)) != 0;
  const char16_t ch = key.unicodeChar;

  // Alt with Ctrl is AltGr, which types characters; Alt alone is a command.
  if (alt && !ctrl) {
    bool isC = key.virtualKey == kVkC || ch == u'c' || ch == u'C';
    return isC ? kAltCBytes : std::string_view();
  }
  for (const KeySequence& s : kSequences) {
    if (key.virtualKey == s.virtualKey) return s.bytes;
  }
  if (key.virtualKey == kVkTab) {
    return (key.controlKeys & kShift) ? std::string_view("\x1b[Z") : std::string_view("\t");
  }
  if (ch == 0) return {};
  if (ch == 27) return kEscBytes;  // Ctrl+[
  scratch = char(unicodeToCp437(ch));
  return std::string_view(&scratch, 1);
}

}  // namespace

void appendKeyBytes(const ConsoleKeyRecord& key, std::string& out) {
  if (!key.keyDown) {
    // A character typed as Alt + digits on the numeric keypad comes with the
    // release of Alt.
    if (key.virtualKey == kVkMenu && key.unicodeChar != 0) {
      out += char(unicodeToCp437(key.unicodeChar));
    }
    return;
  }
  char scratch = 0;
  std::string_view bytes = keyBytes(key, scratch);
  for (int i = 0; i < (key.repeatCount > 0 ? key.repeatCount : 1); ++i) out.append(bytes);
}

void appendMouseBytes(const ConsoleMouseRecord& mouse, bool& leftDown, std::string& out) {
  if (mouse.eventFlags & (kMouseWheeled | kMouseHWheeled)) return;  // the wheel holds no press
  const bool down = (mouse.buttons & kLeftButton) != 0;
  const bool pressed = down && (!leftDown || (mouse.eventFlags & kDoubleClick));
  leftDown = down;
  if (!pressed || (mouse.eventFlags & kMouseMoved)) return;
  out += "\x1b[<0;";
  out += std::to_string(mouse.col + 1);
  out += ';';
  out += std::to_string(mouse.row + 1);
  out += 'M';
}

}  // namespace kalvoro
