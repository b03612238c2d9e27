// The SSE2 scanner: four 16-byte compares a window. Every x86-64 processor
// has SSE2, so this source needs no flags of its own.
#if defined(__x86_64__)
#include <emmintrin.h>

#include "intake/line_scan_kernel.h"
#include "intake/line_scan_variants.h"

namespace kalvoro {

namespace {

struct Sse2Ops {
  static uint64_t equal(const char* p, char c) {
    const __m128i wanted = _mm_set1_epi8(c);
    auto bits = [&](size_t i) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))) << (16 * i);
    };
    return bits(0) | bits(1) | bits(2) | bits(3);
  }
  static constexpr bool kPopcount = false;
};

}  // namespace

const LineScanner kSse2LineScanner{"sse2", scan::Kernel<Sse2Ops>::index};

}  // namespace kalvoro
#endif
