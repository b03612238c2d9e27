// Windows console input records as the bytes the key decoder reads. The
// console delivers keys and mouse clicks as records, not as a byte stream;
// these functions give each record the byte form a terminal would send (a
// key as the press of platform/key_press.h gives it, a click as the SGR
// mouse report), so the keyboard decodes both platforms alike. The records
// are plain copies of the console's fields, so the translation runs and is
// tested anywhere.
#pragma once

#include <cstdint>
#include <string>

namespace kalvoro {

// The console's values of the fields below (checked against the system's
// own definitions where the console code is built).
namespace console_input {
constexpr uint16_t kVkTab = 0x09;
constexpr uint16_t kVkMenu = 0x12;  // Alt
constexpr uint16_t kVkEscape = 0x1B;
constexpr uint16_t kVkLeft = 0x25;
constexpr uint16_t kVkUp = 0x26;
constexpr uint16_t kVkRight = 0x27;
constexpr uint16_t kVkDown = 0x28;
constexpr uint16_t kVkC = 0x43;

constexpr uint32_t kRightAlt = 0x0001;
constexpr uint32_t kLeftAlt = 0x0002;
constexpr uint32_t kRightCtrl = 0x0004;
constexpr uint32_t kLeftCtrl = 0x0008;
constexpr uint32_t kShift = 0x0010;

constexpr uint32_t kLeftButton = 0x0001;
constexpr uint32_t kMouseMoved = 0x0001;
constexpr uint32_t kDoubleClick = 0x0002;
constexpr uint32_t kMouseWheeled = 0x0004;
constexpr uint32_t kMouseHWheeled = 0x0008;
}  // namespace console_input

// A key record: pressed or released, how often it repeats, the virtual key,
// the UTF-16 character it gives (0 for none) and the modifier keys held.
struct ConsoleKeyRecord {
  bool keyDown = true;
  uint16_t repeatCount = 1;
  uint16_t virtualKey = 0;
  char16_t unicodeChar = 0;
  uint32_t controlKeys = 0;
};

// A mouse record: the cell (buffer coordinates), the buttons held, the kind
// of event (0 for a press or release).
struct ConsoleMouseRecord {
  int row = 0;
  int col = 0;
  uint32_t buttons = 0;
  uint32_t eventFlags = 0;
};

// Appends the bytes of a key record (nothing for a release or a key without
// meaning to the program). Characters go out as their code page 437 bytes,
// Ctrl+C as byte 3.
void appendKeyBytes(const ConsoleKeyRecord& key, std::string& out);

// Appends the SGR report of a left-button press; `leftDown` carries the
// button's state from one record to the next, so holding the button or
// moving the mouse reports nothing more.
void appendMouseBytes(const ConsoleMouseRecord& mouse, bool& leftDown, std::string& out);

}  // namespace kalvoro
