// The portable scanner: a byte at a time, for any processor.
#include "intake/line_scan_kernel.h"
#include "intake/line_scan_variants.h"

namespace kalvoro {

namespace {

struct PortableOps {
  static uint64_t equal(const char* p, char c) {
    uint64_t mask = 0;
    for (size_t i = 0; i < kScanWindow; ++i) mask |= uint64_t(p[i] == c) << i;
    return mask;
  }
  static constexpr bool kPopcount = false;
};

}  // namespace

const LineScanner kPortableLineScanner{"portable", scan::Kernel<PortableOps>::index};

}  // namespace kalvoro
