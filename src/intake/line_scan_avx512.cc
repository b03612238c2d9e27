// The AVX-512 scanner: one 64-byte compare a window, straight into a mask.
// Compiled with -mavx512f -mavx512bw and the AVX2 scanner's flags
// (CMakeLists.txt); chosen only on a processor that has them.
#if defined(__x86_64__)
#include <immintrin.h>

#include "intake/line_scan_kernel.h"
#include "intake/line_scan_variants.h"

namespace kalvoro {

namespace {

struct Avx512Ops {
  static uint64_t equal(const char* p, char c) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8(c));
  }
  static constexpr bool kPopcount = true;
};

}  // namespace

const LineScanner kAvx512LineScanner{"avx512bw", scan::Kernel<Avx512Ops>::index};

}  // namespace kalvoro
#endif
