// Keyboard: the keys that reach the run. poll() is the cheap check made
// between steps of the work: it takes what has arrived without waiting,
// reports a cancel key or a pending signal, and queues every other key in
// order, so that a failure prompt shown later reads them first. waitKey()
// serves the prompt. A lone Esc is told from the start of an escape sequence
// by a short wait for the rest of it.
#pragma once

#include <chrono>
#include <deque>
#include <string>

#include "console/key.h"
#include "console/key_decoder.h"
#include "platform/terminal.h"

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
  // The next key (queued keys first), waiting as long as needed. Alt+C among
  // the keys, the quit key and termination signals end the wait as Cancel or
  // Terminate; End once the keyboard has ended and every key is served.
  KeyboardResult waitKey();

 private:
  using Clock = std::chrono::steady_clock;

  // Decodes bytes that arrived and queues the keys.
  void absorb(const std::string& bytes);
  // Reads what the keyboard gives within the timeout (0: what is there, -1:
  // no limit) into the decoder; End marks the keyboard ended.
  ReadStatus receive(int timeoutMs);
  // Decodes a held-back Esc once it has waited long enough for the rest.
  bool flushStaleEsc(Clock::time_point now);
  KeyboardResult signalResult(int signal) const;

  Terminal& terminal_;
  KeyDecoder decoder_;
  std::deque<Key> queue_;
  std::deque<Key> incoming_;
  int altCQueued_ = 0;  // Alt+C keys in queue_
  Clock::time_point lastInput_{};
  bool ended_ = false;
  std::string buffer_;
};

}  // namespace kalvoro
