// The AVX2 scanner: two 32-byte compares a window. Compiled with
// -mavx2 -mbmi -mbmi2 -mlzcnt -mpopcnt (CMakeLists.txt); chosen only on a
// processor that has them.
#if defined(__x86_64__)
#include <immintrin.h>

#include "intake/line_scan_kernel.h"
#include "intake/line_scan_variants.h"

namespace kalvoro {

namespace {

struct Avx2Ops {
  static uint64_t equal(const char* p, char c) {
    const __m256i wanted = _mm256_set1_epi8(c);
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    uint32_t lowBits = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
    uint32_t highBits = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
    return uint64_t(highBits) << 32 | lowBits;
  }
  static constexpr bool kPopcount = true;
};

}  // namespace

const LineScanner kAvx2LineScanner{"avx2", scan::Kernel<Avx2Ops>::index};

}  // namespace kalvoro
#endif
