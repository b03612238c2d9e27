// The WebAssembly SIMD scanner of the web build. Every browser that runs
// the page has 128-bit SIMD (a module that uses it does not load where it is
// missing, so there is no check at run time); only this source and the tag
// rules' are compiled with -msimd128.
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>

#include "intake/line_scan_kernel.h"
#include "intake/line_scan_variants.h"

namespace kalvoro {

namespace {

struct WasmSimdOps {
  // Four 16-byte compares, each folded to 16 bits by the lanes' top bits.
  static uint64_t equal(const char* p, char c) {
    const v128_t wanted = wasm_i8x16_splat(c);
    auto bits = [&](size_t i) {
      return uint64_t(
          uint16_t(wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(p + 16 * i), wanted))));
    };
    return bits(0) | bits(1) << 16 | bits(2) << 32 | bits(3) << 48;
  }
  // Two compares joined before the fold to a mask, the costlier step here.
  static uint64_t both(const char* p, char c, const char* q, char d) {
    const v128_t first = wasm_i8x16_splat(c);
    const v128_t second = wasm_i8x16_splat(d);
    auto bits = [&](size_t i) {
      return uint64_t(uint16_t(
          wasm_i8x16_bitmask(wasm_v128_and(wasm_i8x16_eq(wasm_v128_load(p + 16 * i), first),
                                           wasm_i8x16_eq(wasm_v128_load(q + 16 * i), second)))));
    };
    return bits(0) | bits(1) << 16 | bits(2) << 32 | bits(3) << 48;
  }
  static constexpr bool kPopcount = true;
};

}  // namespace

const LineScanner kWasmSimdLineScanner{"wasm-simd128", scan::Kernel<WasmSimdOps>::index};

}  // namespace kalvoro
#endif
