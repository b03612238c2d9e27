/*
 * Turns terminal input into one queue of keys that poll and waitKey share. Bytes go through
 * receive into the decoder, and absorb moves the decoded keys from incoming_ to queue_. An Alt+C
 * is met in two ways: poll pulls it from anywhere in the queue, while waitKey reaches it in its
 * turn. Both report a pending signal before any queued key.
 */
#include "console/keyboard.h"

#include <algorithm>

namespace kalvoro {

namespace {

// How long the rest of an escape sequence may take to follow its ESC.
constexpr auto kEscWait = std::chrono::milliseconds(50);
// At most this many keys wait for a prompt; further ones are dropped (Alt+C
// never is), so input piped in without end cannot fill the memory.
constexpr size_t kMaxQueued = 4096;

}  // namespace

Keyboard::Keyboard(Terminal& terminal) : terminal_(terminal), decoder_(terminal.hasGrid()) {}

void Keyboard::absorb(const std::string& bytes) {
  decoder_.feed(bytes, incoming_);
  for (const Key& key : incoming_) {
    if (key.kind == KeyKind::AltC) {
      // The count must match the Alt+C keys in queue_: poll erases what find_if returns without a
      // check for the end.
      ++altCQueued_;
      queue_.push_back(key);
    } else if (queue_.size() < kMaxQueued) {
      queue_.push_back(key);
    }
  }
  incoming_.clear();
}

bool Keyboard::flushStaleEsc(Clock::time_point now) {
  if (!decoder_.hasPending() || now - lastInput_ < kEscWait) return false;
  // The key lands in incoming_, and absorb with no bytes then only queues it.
  decoder_.flushPending(incoming_);
  absorb({});
  return true;
}

KeyboardResult Keyboard::signalResult(int signal) const {
  if (signal == kBreakSignal) return {KeyboardEvent::Cancel, {}, 0};
  return {KeyboardEvent::Terminate, {}, signal};
}

ReadStatus Keyboard::receive(int timeoutMs) {
  buffer_.clear();
  ReadStatus status = terminal_.readKeyboard(buffer_, timeoutMs);
  if (status == ReadStatus::Data) {
    lastInput_ = Clock::now();
    absorb(buffer_);
  }
  if (status == ReadStatus::End) ended_ = true;
  return status;
}

KeyboardResult Keyboard::poll() {
  if (!ended_) {
    switch (receive(0)) {
      case ReadStatus::Data:
        break;
      case ReadStatus::End:
        decoder_.flushPending(incoming_);
        absorb({});
        break;
      case ReadStatus::Nothing:
        if (decoder_.hasPending()) flushStaleEsc(Clock::now());
        break;
    }
  }
  if (int signal = terminal_.takeSignal()) return signalResult(signal);
  if (altCQueued_ > 0) {
    // With a, b, Alt+C, d queued, this leaves a, b, d for a later prompt.
    queue_.erase(std::find_if(queue_.begin(), queue_.end(),
                              [](const Key& k) { return k.kind == KeyKind::AltC; }));
    --altCQueued_;
    return {KeyboardEvent::Cancel, {}, 0};
  }
  return {};
}

KeyboardResult Keyboard::waitKey() {
  for (;;) {
    if (int signal = terminal_.takeSignal()) return signalResult(signal);
    if (!queue_.empty()) {
      Key key = queue_.front();
      queue_.pop_front();
      if (key.kind == KeyKind::AltC) {
        --altCQueued_;
        return {KeyboardEvent::Cancel, {}, 0};
      }
      return {KeyboardEvent::Key, key, 0};
    }
    if (ended_) {
      // Nothing more can follow, so an ESC held back is decoded now and served before End.
      if (decoder_.hasPending()) {
        decoder_.flushPending(incoming_);
        absorb({});
        continue;
      }
      return {KeyboardEvent::End, {}, 0};
    }
    int timeoutMs = -1;
    if (decoder_.hasPending()) {
      Clock::time_point now = Clock::now();
      if (flushStaleEsc(now)) continue;
      // Rounded up: 0.4 ms left becomes 1, where cutting it off would give 0, a read that does not
      // wait.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(lastInput_ + kEscWait - now);
      timeoutMs = int(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
    }
    receive(timeoutMs);
  }
}

}  // namespace kalvoro
