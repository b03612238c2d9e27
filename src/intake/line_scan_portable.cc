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
  // Without a library call where the target has no population-count instruction.
  static size_t count(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return size_t((x * 0x0101010101010101u) >> 56);
  }
};

}  // namespace

const LineScanner kPortableLineScanner{"portable", scan::Kernel<PortableOps>::index};

}  // namespace kalvoro
