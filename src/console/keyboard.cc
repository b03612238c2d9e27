// Placeholder: replaced by the full keyboard.
#include "console/keyboard.h"

namespace kalvoro {

Keyboard::Keyboard(Terminal& terminal) : terminal_(terminal), decoder_(terminal.hasGrid()) {}

KeyboardResult Keyboard::poll() { return {}; }

KeyboardResult Keyboard::waitKey() {
  while (queue_.empty()) {
    std::string bytes;
    if (terminal_.readKeyboard(bytes, -1) == ReadStatus::End) return {KeyboardEvent::End, {}, 0};
    decoder_.feed(bytes, queue_);
  }
  KeyboardResult r{KeyboardEvent::Key, queue_.front(), 0};
  queue_.pop_front();
  return r;
}

}  // namespace kalvoro
