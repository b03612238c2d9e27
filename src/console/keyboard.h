// Keyboard: the keys that reach the run. poll() is the cheap check made
// between steps of the work: it takes what has arrived without waiting,
// reports a cancel key or a pending signal, and queues every other key in
// order, so that a failure prompt shown later reads them first. waitKey()
// serves the prompt.
#pragma once

#include <deque>

#include "console/key.h"
#include "console/key_decoder.h"
#include "console/terminal.h"

namespace kalvoro {

enum class KeyboardEvent {
  None,
  Key,        // waitKey only: `key` holds the next key
  Cancel,     // Alt+C or the quit key (Ctrl+Break)
  Terminate,  // a termination signal; `signal` holds its number
  End,        // waitKey only: no key can come any more
};

struct KeyboardResult {
  KeyboardEvent event = KeyboardEvent::None;
  Key key;
  int signal = 0;
};

class Keyboard {
 public:
  explicit Keyboard(Terminal& terminal);

  // Takes what has arrived without waiting. Returns Cancel, Terminate or None.
  KeyboardResult poll();
  // The next key (queued keys first), waiting as long as needed.
  KeyboardResult waitKey();

 private:
  Terminal& terminal_;
  KeyDecoder decoder_;
  std::deque<Key> queue_;
  bool ended_ = false;
};

}  // namespace kalvoro
