// ASCII case, as names of fields and orders and player keys know it: only
// the 26 letters A to Z have another case; every other byte, 128 to 255
// included, is its own lower case. One place for the byte rule, the
// case-blind compare and the lowercasing of many bytes, which player keys
// need twice a game and so get a word at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kalvoro {

constexpr char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

inline bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// Eight bytes with A-Z lowercased: a byte whose top bit is clear and whose
// low seven bits lie in 'A'..'Z' gets 0x20. Each byte's sums stay below 0x100,
// so no carry crosses into the next byte.
inline uint64_t lowercaseAsciiWord(uint64_t x) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kTops = kOnes * 0x80;
  uint64_t low = x & ~kTops;
  uint64_t fromA = low + kOnes * (0x80 - 'A');
  uint64_t pastZ = low + kOnes * (0x80 - 'Z' - 1);
  uint64_t upper = fromA & ~pastZ & ~x & kTops;
  return x | (upper >> 2);
}

// `n` bytes from `from` to `to` with A-Z lowercased, a word at a time;
// `to` may be `from`.
inline void lowercaseAscii(const char* from, char* to, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, from + i, 8);
    word = lowercaseAsciiWord(word);
    std::memcpy(to + i, &word, 8);
  }
  for (; i < n; ++i) to[i] = lowerAscii(from[i]);
}

}  // namespace kalvoro
