/*
 * Lists the scanners this processor can run from narrowest to widest, so the default choice is
 * simply the last entry.
 */
#include "intake/line_scan.h"

#include "intake/line_scan_variants.h"

namespace kalvoro {

std::vector<const LineScanner*> availableLineScanners() {
  std::vector<const LineScanner*> scanners{&kPortableLineScanner};
#if defined(__x86_64__)
  __builtin_cpu_init();
  scanners.push_back(&kSse2LineScanner);
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
      __builtin_cpu_supports("popcnt")) {
    scanners.push_back(&kAvx2LineScanner);
    // Nested in the AVX2 check because its source is built with those flags too.
    if (__builtin_cpu_supports("avx512bw")) scanners.push_back(&kAvx512LineScanner);
  }
#elif defined(__aarch64__)
  scanners.push_back(&kNeonLineScanner);
#elif defined(__wasm__)
  scanners.push_back(&kWasmSimdLineScanner);
#endif
  return scanners;
}

const LineScanner& bestLineScanner() {
  // The portable entry keeps the list non-empty, so back() is valid.
  static const LineScanner* const best = availableLineScanners().back();
  return *best;
}

}  // namespace kalvoro
