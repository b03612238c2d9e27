#include "intake/line_scan.h"

#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#define KALVORO_X86 1
#include <immintrin.h>
#elif defined(__aarch64__)
#define KALVORO_NEON 1
#include <arm_neon.h>
#endif

namespace kalvoro {

namespace {

inline WindowBits cut(WindowBits bits, size_t size) {
  if (size < kScanWindow) {
    uint64_t keep = (uint64_t(1) << size) - 1;
    bits.ends &= keep;
    bits.marks &= keep;
  }
  return bits;
}

// One scanner from a function giving the 64-bit mask of the bytes equal to c
// at p: its window function and the index loop around it, compiled for
// the instruction set named by `Target` so that the compares stay inline.
// With `WrittenOut`, the marker's follower pairs are compared written out
// rather than in a loop: with AVX-512's 32 vector registers the compiler
// then keeps every byte's broadcast in a register across the windows of a
// pass, where the loop reloaded and broadcast them at each window of the
// tag section. With SSE2 and AVX2 (16 registers) the written-out form
// measured slower; NEON, not timed on real hardware, keeps the loop too.
#define KALVORO_LINE_SCANNER(Prefix, Target, Eq, Count, WrittenOut)                               \
  Target inline WindowBits Prefix##Bits(const char* p, size_t size, LineMarker m) {               \
    uint64_t marks = Eq(p, m.mark);                                                               \
    /* Most windows of move text hold no mark byte: no followers to compare. */                   \
    if (marks != 0) {                                                                             \
      static_assert(std::tuple_size_v<decltype(m.followers)> == 4);                               \
      uint64_t followed = 0;                                                                      \
      if constexpr (WrittenOut) {                                                                 \
        followed = (Eq(p + 1, m.followers[0][0]) & Eq(p + 2, m.followers[0][1])) |                \
                   (Eq(p + 1, m.followers[1][0]) & Eq(p + 2, m.followers[1][1])) |                \
                   (Eq(p + 1, m.followers[2][0]) & Eq(p + 2, m.followers[2][1])) |                \
                   (Eq(p + 1, m.followers[3][0]) & Eq(p + 2, m.followers[3][1]));                 \
      } else {                                                                                    \
        for (const auto& pair : m.followers) followed |= Eq(p + 1, pair[0]) & Eq(p + 2, pair[1]); \
      }                                                                                           \
      marks &= followed;                                                                          \
    }                                                                                             \
    return cut(WindowBits{Eq(p, '\n') & Eq(p - 1, '\r'), marks}, size);                           \
  }                                                                                               \
  Target WindowBits Prefix##Window(const char* p, size_t size, const LineMarker& m) {             \
    return Prefix##Bits(p, size, m);                                                              \
  }                                                                                               \
  /* The state and the marker are kept in locals, so that no store through */                     \
  /* `out` makes the compiler load them again. */                                                 \
  Target size_t Prefix##Index(const char* p, size_t size, size_t base, const LineMarker& marker,  \
                              IndexState& state, MarkedLine* out, size_t& count) {                \
    const LineMarker m = marker;                                                                  \
    size_t lineBegin = state.lineBegin;                                                           \
    bool marked = state.marked;                                                                   \
    uint64_t passed = state.passed;                                                               \
    size_t n = count;                                                                             \
    size_t w = 0;                                                                                 \
    while (w < size && n <= kIndexCapacity - kMarkedPerWindow) {                                  \
      WindowBits bits;                                                                            \
      if (!marked) {                                                                              \
        /* The usual windows, move text: their lines are passed. */                               \
        uint64_t ended = 0;                                                                       \
        size_t lastEnds = 0;                                                                      \
        uint64_t lastEndBits = 0;                                                                 \
        for (; w < size; w += kScanWindow) {                                                      \
          bits = Prefix##Bits(p + w, size - w, m);                                                \
          if (bits.marks != 0) break;                                                             \
          ended += Count(bits.ends);                                                              \
          if (bits.ends != 0) {                                                                   \
            lastEnds = w;                                                                         \
            lastEndBits = bits.ends;                                                              \
          }                                                                                       \
        }                                                                                         \
        passed += ended;                                                                          \
        if (lastEndBits != 0)                                                                     \
          lineBegin = base + lastEnds + kScanWindow - size_t(std::countl_zero(lastEndBits));      \
        if (w >= size) break;                                                                     \
      } else {                                                                                    \
        bits = Prefix##Bits(p + w, size - w, m);                                                  \
      }                                                                                           \
      uint64_t ends = bits.ends;                                                                  \
      uint64_t marks = bits.marks;                                                                \
      const size_t at = base + w;                                                                 \
      for (;;) {                                                                                  \
        if (!marked) {                                                                            \
          /* The lines ended before the first marker are passed: all of */                        \
          /* them when there is none (the mask below it is then all ones). */                     \
          uint64_t before = ends & ((marks & -marks) - 1);                                        \
          if (before != 0) {                                                                      \
            passed += Count(before);                                                              \
            lineBegin = at + kScanWindow - size_t(std::countl_zero(before));                      \
            ends &= ~before;                                                                      \
          }                                                                                       \
          if (marks == 0) break;                                                                  \
          marked = true;                                                                          \
        }                                                                                         \
        if (ends == 0) break;                                                                     \
        /* The next end ends the marked line; markers before it are in it. */                     \
        size_t end = size_t(std::countr_zero(ends));                                              \
        out[n++] = MarkedLine{lineBegin, at + end - 1, passed};                                   \
        passed = 0;                                                                               \
        lineBegin = at + end + 1;                                                                 \
        marked = false;                                                                           \
        ends &= ends - 1;                                                                         \
        marks &= end == 63 ? 0 : ~uint64_t(0) << (end + 1);                                       \
      }                                                                                           \
      w += kScanWindow;                                                                           \
    }                                                                                             \
    state = IndexState{lineBegin, marked, passed};                                                \
    count = n;                                                                                    \
    return w < size ? w : size;                                                                   \
  }

#define KALVORO_NO_TARGET

inline uint64_t portableEq(const char* p, char c) {
  uint64_t mask = 0;
  for (size_t i = 0; i < kScanWindow; ++i) mask |= uint64_t(p[i] == c) << i;
  return mask;
}
KALVORO_LINE_SCANNER(portable, KALVORO_NO_TARGET, portableEq, bitCount, false)

#if defined(KALVORO_X86)
inline uint64_t sse2Eq(const char* p, char c) {
  const __m128i wanted = _mm_set1_epi8(c);
  auto bits = [&](size_t i) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))) << (16 * i);
  };
  return bits(0) | bits(1) | bits(2) | bits(3);
}
KALVORO_LINE_SCANNER(sse2, KALVORO_NO_TARGET, sse2Eq, bitCount, false)

#define KALVORO_AVX2 __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))
KALVORO_AVX2 inline uint64_t avx2Eq(const char* p, char c) {
  const __m256i wanted = _mm256_set1_epi8(c);
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  uint32_t lowBits = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
  uint32_t highBits = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
  return uint64_t(highBits) << 32 | lowBits;
}
KALVORO_AVX2 inline size_t avx2Count(uint64_t x) { return size_t(std::popcount(x)); }
KALVORO_LINE_SCANNER(avx2, KALVORO_AVX2, avx2Eq, avx2Count, false)

#define KALVORO_AVX512 __attribute__((target("avx512f,avx512bw,avx2,bmi,bmi2,lzcnt,popcnt")))
KALVORO_AVX512 inline uint64_t avx512Eq(const char* p, char c) {
  return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8(c));
}
KALVORO_AVX512 inline size_t avx512Count(uint64_t x) { return size_t(std::popcount(x)); }
KALVORO_LINE_SCANNER(avx512, KALVORO_AVX512, avx512Eq, avx512Count, true)
#endif

#if defined(KALVORO_NEON)
// NEON has no byte mask instruction: each compare's 0xff lanes are cut to
// one bit a lane (bit i of every group of eight), and three rounds of
// pairwise adds fold the 64 lanes into the 64-bit mask, byte i of the mask
// from bytes 8i to 8i+7 of the window.
inline uint64_t neonEq(const char* p, char c) {
  static constexpr uint8_t kLaneBits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                            1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t laneBits = vld1q_u8(kLaneBits);
  const uint8x16_t wanted = vdupq_n_u8(uint8_t(c));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(p);
  auto bits = [&](size_t i) {
    return vandq_u8(vceqq_u8(vld1q_u8(bytes + 16 * i), wanted), laneBits);
  };
  uint8x16_t folded = vpaddq_u8(vpaddq_u8(bits(0), bits(1)), vpaddq_u8(bits(2), bits(3)));
  folded = vpaddq_u8(folded, folded);
  return vgetq_lane_u64(vreinterpretq_u64_u8(folded), 0);
}
inline size_t neonCount(uint64_t x) { return size_t(std::popcount(x)); }
KALVORO_LINE_SCANNER(neon, KALVORO_NO_TARGET, neonEq, neonCount, false)
#endif

constexpr LineScanner kPortable{"portable", portableWindow, portableIndex};
#if defined(KALVORO_NEON)
// Every ARM64 processor has NEON: no check at run time.
constexpr LineScanner kNeon{"neon", neonWindow, neonIndex};
#endif
#if defined(KALVORO_X86)
constexpr LineScanner kSse2{"sse2", sse2Window, sse2Index};
constexpr LineScanner kAvx2{"avx2", avx2Window, avx2Index};
constexpr LineScanner kAvx512{"avx512bw", avx512Window, avx512Index};
#endif

}  // namespace

std::vector<const LineScanner*> availableLineScanners() {
  std::vector<const LineScanner*> scanners{&kPortable};
#if defined(KALVORO_X86)
  __builtin_cpu_init();
  scanners.push_back(&kSse2);
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
      __builtin_cpu_supports("popcnt")) {
    scanners.push_back(&kAvx2);
    if (__builtin_cpu_supports("avx512bw")) scanners.push_back(&kAvx512);
  }
#elif defined(KALVORO_NEON)
  scanners.push_back(&kNeon);
#endif
  return scanners;
}

const LineScanner& bestLineScanner() {
  static const LineScanner* const best = availableLineScanners().back();
  return *best;
}

}  // namespace kalvoro
