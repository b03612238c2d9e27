// The index pass of a line scanner, written once for every instruction set.
// A scanner's own source defines a vector-ops type with two functions (the
// 64-bit mask of the bytes equal to c at p, and the number of bits set in a
// mask) and instantiates the pass with it; the source is compiled with that
// instruction set's flags, so that the compares stay inline. Included only by
// the scanners' sources: every name here depends on the ops type, which each
// source keeps to itself, so no function compiled for one instruction set is
// shared with a source compiled for another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "intake/line_scan.h"

namespace kalvoro::scan {

// Ops: static uint64_t equal(const char* p, char c), the mask of the 64
// bytes at p equal to c; kPopcount, whether the source's flags give a
// population-count instruction. Optionally both(p, c, q, d), the mask of
// the positions i where p[i] is c and q[i] is d, for an instruction set
// whose compares are cheap beside their folding into a mask (both() then
// folds once where two equal() calls fold twice).
template <typename Ops>
struct Kernel {
  static uint64_t both(const char* p, char c, const char* q, char d) {
    if constexpr (requires { Ops::both(p, c, q, d); }) {
      return Ops::both(p, c, q, d);
    } else {
      return Ops::equal(p, c) & Ops::equal(q, d);
    }
  }

  // The marker as plain bytes, so that nothing here calls a function of
  // the standard library, which another source may compile for another
  // instruction set: the mark, then the four follower pairs.
  struct Pattern {
    char mark;
    char followers[8];
  };
  static Pattern patternOf(const LineMarker& marker) {
    static_assert(sizeof marker.followers == 8);
    Pattern pattern{marker.mark, {}};
    __builtin_memcpy(pattern.followers, &marker.followers, 8);
    return pattern;
  }

  // The masks of the window at p, bits at and past `size` clear.
  static WindowBits bits(const char* p, size_t size, const Pattern& m) {
    uint64_t marks = Ops::equal(p, m.mark);
    // Most windows of move text hold no mark byte: no followers to compare.
    if (marks != 0) {
      const char* f = m.followers;
      uint64_t followed = both(p + 1, f[0], p + 2, f[1]) | both(p + 1, f[2], p + 2, f[3]) |
                          both(p + 1, f[4], p + 2, f[5]) | both(p + 1, f[6], p + 2, f[7]);
      marks &= followed;
    }
    WindowBits result{both(p, '\n', p - 1, '\r'), marks};
    if (size < kScanWindow) {
      uint64_t keep = (uint64_t(1) << size) - 1;
      result.ends &= keep;
      result.marks &= keep;
    }
    return result;
  }

  // The number of bits set; without the instruction, without a library
  // call either.
  static size_t bitCount(uint64_t x) {
    if constexpr (Ops::kPopcount) {
      return size_t(__builtin_popcountll(x));
    } else {
      x = x - ((x >> 1) & 0x5555555555555555u);
      x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
      x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
      return size_t((x * 0x0101010101010101u) >> 56);
    }
  }

  // The bit positions of a non-zero mask's lowest and highest bits.
  static size_t lowest(uint64_t x) { return size_t(__builtin_ctzll(x)); }
  static size_t aboveHighest(uint64_t x) { return kScanWindow - size_t(__builtin_clzll(x)); }

  // LineScanner::index. The state and the marker are kept in locals, so
  // that no store through `out` makes the compiler load them again.
  static size_t index(const char* p, size_t size, size_t base, const LineMarker& marker,
                      IndexState& state, MarkedLine* out, size_t& count) {
    const Pattern m = patternOf(marker);
    size_t lineBegin = state.lineBegin;
    bool marked = state.marked;
    uint64_t passed = state.passed;
    size_t n = count;
    size_t w = 0;
    while (w < size && n <= kIndexCapacity - kMarkedPerWindow) {
      WindowBits found;
      if (!marked) {
        // The usual windows, move text: their lines are passed.
        uint64_t ended = 0;
        size_t lastEnds = 0;
        uint64_t lastEndBits = 0;
        for (; w < size; w += kScanWindow) {
          found = bits(p + w, size - w, m);
          if (found.marks != 0) break;
          ended += bitCount(found.ends);
          if (found.ends != 0) {
            lastEnds = w;
            lastEndBits = found.ends;
          }
        }
        passed += ended;
        if (lastEndBits != 0) lineBegin = base + lastEnds + aboveHighest(lastEndBits);
        if (w >= size) break;
      } else {
        found = bits(p + w, size - w, m);
      }
      uint64_t ends = found.ends;
      uint64_t marks = found.marks;
      const size_t at = base + w;
      for (;;) {
        if (!marked) {
          // The lines ended before the first marker are passed: all of
          // them when there is none (the mask below it is then all ones).
          uint64_t before = ends & ((marks & -marks) - 1);
          if (before != 0) {
            passed += bitCount(before);
            lineBegin = at + aboveHighest(before);
            ends &= ~before;
          }
          if (marks == 0) break;
          marked = true;
        }
        if (ends == 0) break;
        // The next end ends the marked line; markers before it are in it.
        size_t end = lowest(ends);
        out[n++] = MarkedLine{lineBegin, at + end - 1, passed};
        passed = 0;
        lineBegin = at + end + 1;
        marked = false;
        ends &= ends - 1;
        marks &= end == 63 ? 0 : ~uint64_t(0) << (end + 1);
      }
      w += kScanWindow;
    }
    state = IndexState{lineBegin, marked, passed};
    count = n;
    return w < size ? w : size;
  }
};

}  // namespace kalvoro::scan
