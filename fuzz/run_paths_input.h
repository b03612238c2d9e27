// The whole-run fuzz target's input, decoded: shared by the target and by the
// tests that replay its kept inputs through the built programs.
//
// Byte 0 chooses the console (bit 0: a 25 x 80 terminal, else none) and the
// player table's count fields (bit 1: Games and Sum narrowed to 2 and 5
// digits, so that a few hundred bytes overflow them as otherwise only a file
// of a hundred thousand games does). Byte 1 is the count of answer bytes
// that follow; each answer byte is a raw key when its top bit is set (the
// low seven bits), else "q" for one in five values and "d" otherwise. The
// rest is the game file, where the bytes 0xFF 0xFE, two bytes of a count n
// and a byte of a length L stand for the L bytes that follow repeated n
// times, up to 16 KB in all: enough for a thousand games, so that the count
// is handed to its thread in batches, while every execution stays small (the
// runs of megabytes that reach progress lines and full-width overflows are
// end-to-end tests of their own).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvoro::testing {

struct RunInput {
  bool terminal = false;
  bool narrowCounts = false;
  std::string keys;
  std::string game;
};

inline std::string expandGameBytes(const uint8_t* p, const uint8_t* end) {
  constexpr size_t kLimit = 16 << 10;
  std::string out;
  while (p < end) {
    if (end - p >= 5 && p[0] == 0xFF && p[1] == 0xFE && size_t(end - p - 5) >= p[4]) {
      size_t times = size_t(p[2]) << 8 | p[3];
      std::string_view unit(reinterpret_cast<const char*>(p) + 5, p[4]);
      for (size_t i = 0; i < times && out.size() + unit.size() <= kLimit; ++i) out += unit;
      p += 5 + p[4];
    } else {
      out += char(*p++);
    }
  }
  return out;
}

// False for an input too short to hold the two leading bytes.
inline bool decodeRunInput(const uint8_t* data, size_t size, RunInput& input) {
  if (size < 2) return false;
  input.terminal = data[0] & 1;
  input.narrowCounts = data[0] & 2;
  size_t answers = std::min<size_t>(data[1], size - 2);
  input.keys.clear();
  for (size_t i = 0; i < answers; ++i) {
    uint8_t b = data[2 + i];
    input.keys += (b & 0x80) ? char(b & 0x7F) : (b % 5 == 0 ? 'q' : 'd');
  }
  input.game = expandGameBytes(data + 2 + answers, data + size);
  return true;
}

}  // namespace kalvoro::testing
