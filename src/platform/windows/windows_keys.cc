#include "platform/windows/windows_keys.h"

#include <string_view>

#include "platform/cp437.h"
#include "platform/key_press.h"

namespace kalvoro {

namespace {

using namespace console_input;

struct NamedKey {
  uint16_t virtualKey;
  KeyName name;
};

// The virtual keys without a character of their own. Enter and Backspace
// come with their characters (CR, BS), which are sent as they are.
constexpr NamedKey kNamedKeys[] = {
    {kVkLeft, KeyName::Left}, {kVkRight, KeyName::Right},   {kVkUp, KeyName::Up},
    {kVkDown, KeyName::Down}, {kVkEscape, KeyName::Escape}, {kVkTab, KeyName::Tab},
};

// The press of a key record.
KeyPress pressOf(const ConsoleKeyRecord& key) {
  KeyPress press{
      KeyName::Character, key.unicodeChar, (key.controlKeys & (kLeftAlt | kRightAlt)) != 0,
      (key.controlKeys & (kLeftCtrl | kRightCtrl)) != 0, (key.controlKeys & kShift) != 0};
  for (const NamedKey& named : kNamedKeys) {
    if (key.virtualKey == named.virtualKey) press.name = named.name;
  }
  // With Alt the console may give the C key no character.
  if (press.alt && !press.ctrl && key.virtualKey == kVkC) press.character = U'c';
  return press;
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
  const std::string bytes = keyPressBytes(pressOf(key));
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
