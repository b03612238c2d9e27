// The line scanners, one source each (line_scan_<name>.cc); line_scan.cc
// chooses among those the processor runs.
#pragma once

#include "intake/line_scan.h"

namespace kalvoro {

extern const LineScanner kPortableLineScanner;
#if defined(__x86_64__)
extern const LineScanner kSse2LineScanner;
extern const LineScanner kAvx2LineScanner;
extern const LineScanner kAvx512LineScanner;
#elif defined(__aarch64__)
extern const LineScanner kNeonLineScanner;
#elif defined(__wasm__)
extern const LineScanner kWasmSimdLineScanner;
#endif

}  // namespace kalvoro
