// Fuzz target: the key decoder, in terminal and no-terminal mode, on
// arbitrary byte streams split into arbitrary pieces. Checked: the keys do
// not depend on how the stream is split; the bytes held back stay bounded;
// a flush leaves nothing held back; no key comes from nothing; mouse cells
// are never negative; without a terminal every byte is one key except ESC
// followed by "c" or "C", which together are Alt+C.
//
// Input: byte 0 picks the mode (bit 0), bytes 1 to 3 the piece sizes; the
// rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string_view>

#include "console/key_decoder.h"

namespace {

using kalvoro::Key;
using kalvoro::KeyDecoder;
using kalvoro::KeyKind;

constexpr size_t kHeader = 4;
// No sequence the decoder knows is this long: bytes held back beyond it
// would mean a stream of junk is being stored.
constexpr size_t kMaxHeld = 64;

bool sameKeys(const std::deque<Key>& a, const std::deque<Key>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].ch != b[i].ch || a[i].row != b[i].row ||
        a[i].col != b[i].col) {
      return false;
    }
  }
  return true;
}

void checkKeys(const std::deque<Key>& keys) {
  for (const Key& k : keys) {
    if (k.kind == KeyKind::MouseLeft && (k.row < 0 || k.col < 0)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  const bool terminal = data[0] & 1;
  const size_t pieces[] = {1 + size_t(data[1] % 40), 1 + size_t(data[2] % 40), 1 + size_t(data[3])};
  const std::string_view stream(reinterpret_cast<const char*>(data + kHeader), size - kHeader);

  // One byte at a time, watching how many bytes go by without a key.
  KeyDecoder single(terminal);
  std::deque<Key> singleKeys;
  size_t held = 0;
  for (char c : stream) {
    size_t before = singleKeys.size();
    single.feed(std::string_view(&c, 1), singleKeys);
    held = singleKeys.size() == before ? held + 1 : 0;
    if (held > kMaxHeld) std::abort();
  }

  // The same stream in pieces: the same keys.
  KeyDecoder split(terminal);
  std::deque<Key> splitKeys;
  size_t flushes = 0;
  for (size_t at = 0, n = 0; at < stream.size(); at += pieces[n++ % 3]) {
    split.feed(stream.substr(at, pieces[n % 3]), splitKeys);
  }
  if (!sameKeys(singleKeys, splitKeys)) std::abort();

  // In pieces with a flush after each, as after a pause in typing.
  KeyDecoder paused(terminal);
  std::deque<Key> pausedKeys;
  for (size_t at = 0, n = 0; at < stream.size(); at += pieces[n++ % 3]) {
    paused.feed(stream.substr(at, pieces[n % 3]), pausedKeys);
    paused.flushPending(pausedKeys);
    ++flushes;
    if (paused.hasPending()) std::abort();
  }
  if (pausedKeys.size() > stream.size() + flushes) std::abort();
  checkKeys(singleKeys);
  checkKeys(pausedKeys);

  if (!terminal) {
    // Every byte comes back: Char as itself, Esc as ESC, Alt+C as ESC and c.
    single.flushPending(singleKeys);
    size_t at = 0;
    for (const Key& k : singleKeys) {
      if (at >= stream.size()) std::abort();
      unsigned char b = static_cast<unsigned char>(stream[at]);
      switch (k.kind) {
        case KeyKind::Char:
          if (k.ch != b) std::abort();
          at += 1;
          break;
        case KeyKind::Esc:
          if (b != 27) std::abort();
          at += 1;
          break;
        case KeyKind::AltC:
          if (b != 27 || at + 1 >= stream.size() ||
              (stream[at + 1] != 'c' && stream[at + 1] != 'C')) {
            std::abort();
          }
          at += 2;
          break;
        default:
          std::abort();
      }
    }
    if (at != stream.size()) std::abort();
  }
  return 0;
}
