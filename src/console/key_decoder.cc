#include "console/key_decoder.h"

#include <charconv>

namespace kalvoro {

namespace {

constexpr unsigned char kEsc = 27;
// A control sequence longer than this is garbage: it is dropped as one Other
// key, so a stream of junk never makes the decoder hold bytes for ever.
constexpr size_t kMaxPending = 32;
// Mouse button bits that only carry the modifier keys (Shift, Alt, Ctrl).
constexpr int kModifierBits = 4 | 8 | 16;

Key keyOf(KeyKind kind, unsigned char ch = 0) {
  Key k;
  k.kind = kind;
  k.ch = ch;
  return k;
}

Key mouseLeft(int row, int col) {
  Key k = keyOf(KeyKind::MouseLeft);
  k.row = row < 0 ? 0 : row;
  k.col = col < 0 ? 0 : col;
  return k;
}

// Reads "b;x;y" of an SGR mouse report; false when it is not three numbers.
bool parseMouseNumbers(std::string_view text, int (&values)[3]) {
  for (int i = 0; i < 3; ++i) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), values[i]);
    if (ec != std::errc() || end == text.data()) return false;
    text.remove_prefix(size_t(end - text.data()));
    if (i < 2) {
      if (text.empty() || text.front() != ';') return false;
      text.remove_prefix(1);
    }
  }
  return text.empty();
}

// A complete CSI sequence: ESC [ body final.
Key csiKey(std::string_view body, unsigned char final) {
  if (final == 'Z' && body.empty()) return keyOf(KeyKind::BackTab);
  // Esc as a sequence of its own (the Windows console's key records), which
  // needs no wait to be told from the start of a longer one.
  if (final == 'u' && body == "27") return keyOf(KeyKind::Esc);
  if (final == 'C' && body.find('<') == std::string_view::npos) return keyOf(KeyKind::Right);
  if (final == 'D' && body.find('<') == std::string_view::npos) return keyOf(KeyKind::Left);
  if (final == 'M' && !body.empty() && body.front() == '<') {
    int v[3];
    if (parseMouseNumbers(body.substr(1), v) && (v[0] & ~kModifierBits) == 0) {
      return mouseLeft(v[2] - 1, v[1] - 1);
    }
  }
  return keyOf(KeyKind::Other);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::deque<Key>& keys) {
  for (char c : bytes) step(static_cast<unsigned char>(c), keys);
}

void KeyDecoder::flushPending(std::deque<Key>& keys) {
  if (pending_.empty()) return;
  keys.push_back(keyOf(pending_.size() == 1 ? KeyKind::Esc : KeyKind::Other));
  pending_.clear();
}

void KeyDecoder::step(unsigned char b, std::deque<Key>& keys) {
  if (pending_.empty()) {
    if (b == kEsc) {
      pending_ += char(b);
    } else if (terminalMode_ && (b == 13 || b == 10)) {
      keys.push_back(keyOf(KeyKind::Enter));
    } else if (terminalMode_ && b == 9) {
      keys.push_back(keyOf(KeyKind::Tab));
    } else {
      keys.push_back(keyOf(KeyKind::Char, b));
    }
    return;
  }

  if (pending_.size() == 1) {  // ESC, then b
    if (b == 'c' || b == 'C') {
      pending_.clear();
      keys.push_back(keyOf(KeyKind::AltC));
    } else if (b == kEsc) {
      keys.push_back(keyOf(KeyKind::Esc));  // the new ESC stays pending
    } else if (!terminalMode_) {
      pending_.clear();
      keys.push_back(keyOf(KeyKind::Esc));
      keys.push_back(keyOf(KeyKind::Char, b));
    } else if (b == '[' || b == 'O') {
      pending_ += char(b);
    } else {
      pending_.clear();
      keys.push_back(keyOf(KeyKind::Other));  // Alt with some other key
    }
    return;
  }

  pending_ += char(b);
  if (pending_[1] == 'O' && b >= 0x20 && b != 0x7F) {  // SS3: one final byte
    pending_.clear();
    keys.push_back(keyOf(b == 'C' ? KeyKind::Right : b == 'D' ? KeyKind::Left : KeyKind::Other));
    return;
  }

  // CSI. "ESC [ M" followed by three raw bytes is a mouse report in the old
  // encoding (button + 32, column + 33, row + 33).
  if (pending_.size() > 3 && pending_.compare(0, 3, "\x1b[M") == 0) {
    if (pending_.size() < 6) return;
    int button = static_cast<unsigned char>(pending_[3]) - 32;
    int col = static_cast<unsigned char>(pending_[4]) - 33;
    int row = static_cast<unsigned char>(pending_[5]) - 33;
    pending_.clear();
    keys.push_back((button & ~kModifierBits) == 0 ? mouseLeft(row, col) : keyOf(KeyKind::Other));
    return;
  }
  if (pending_[1] == '[' && b >= 0x40 && b <= 0x7E) {
    if (b == 'M' && pending_.size() == 3) return;  // wait for the old mouse encoding
    std::string_view body(pending_.data() + 2, pending_.size() - 3);
    Key key = csiKey(body, b);
    pending_.clear();
    keys.push_back(key);
    return;
  }
  if (pending_[1] == '[' && b >= 0x20 && b <= 0x3F) {  // parameter and intermediate bytes
    if (pending_.size() > kMaxPending) {
      pending_.clear();
      keys.push_back(keyOf(KeyKind::Other));
    }
    return;
  }
  // Any other byte breaks the sequence off: what came before is one Other
  // key, and the byte counts on its own.
  pending_.clear();
  keys.push_back(keyOf(KeyKind::Other));
  step(b, keys);
}

}  // namespace kalvoro
