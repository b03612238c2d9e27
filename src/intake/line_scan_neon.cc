// The NEON scanner. Every ARM64 processor has NEON: no flags, no check at
// run time.
#if defined(__aarch64__)
#include <arm_neon.h>

#include "intake/line_scan_kernel.h"
#include "intake/line_scan_variants.h"

namespace kalvoro {

namespace {

struct NeonOps {
  // NEON has no byte mask instruction: each compare's 0xff lanes are cut to
  // one bit a lane (bit i of every group of eight), and three rounds of
  // pairwise adds fold the 64 lanes into the 64-bit mask, byte i of the mask
  // from bytes 8i to 8i+7 of the window.
  static uint64_t equal(const char* p, char c) {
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
  static constexpr bool kPopcount = true;
};

}  // namespace

const LineScanner kNeonLineScanner{"neon", scan::Kernel<NeonOps>::index};

}  // namespace kalvoro
#endif
