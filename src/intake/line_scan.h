// Line scanning 64 bytes at a time: in a window of the read buffer, the CR LF
// line ends (each LF whose byte before is CR) and the places of a marker (a
// byte with one of a few pairs of bytes after it), as bit masks. Most lines
// of a game file are move text that no tag rule can match; an index pass
// goes through many windows in one loop, counts the ends of those lines and
// writes only the lines that hold a marker to an array, from which the
// reader hands them out. The masks are computed with the widest vector
// compares the processor offers (chosen once, at the first use), so scanning
// costs about what reading the file does. The pass is written once
// (line_scan_kernel.h) and compiled per instruction set, a source each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kalvoro {

inline constexpr size_t kScanWindow = 64;
// Bytes a scan may read past the start of the last window.
inline constexpr size_t kScanReach = kScanWindow + 2;

// The lines worth a closer look: those holding the byte `mark` with one of
// up to four pairs of bytes right after it (a pair may stand in several
// places).
struct LineMarker {
  char mark;
  std::array<std::array<char, 2>, 4> followers;
};

// Bit i stands for byte i of the window.
struct WindowBits {
  uint64_t ends = 0;   // LF with CR before it
  uint64_t marks = 0;  // the marker byte, with a pair of its followers after it
};

// A line holding the marker, found by an index pass: its bytes [begin, end)
// as offsets from the start of the data, and the count of lines without the
// marker between it and the marked line before it (or the start).
struct MarkedLine {
  size_t begin;
  size_t end;
  uint64_t passed;

  bool operator==(const MarkedLine&) const = default;
};

// Where an index pass stands between calls: the start of the line not yet
// ended, whether a marker was seen in it, and the lines passed since the
// last marked line.
struct IndexState {
  size_t lineBegin = 0;
  bool marked = false;
  uint64_t passed = 0;
};

// The marked lines an index pass writes at most. A window ends at most 14
// marked lines (each needs its marker's three bytes and its CR LF, but the
// first may have begun before the window): a pass stops before a window when
// fewer places than that are left.
inline constexpr size_t kIndexCapacity = 512;
inline constexpr size_t kMarkedPerWindow = 16;

// One way of computing the masks. The index pass reads from p[-1] to p[65]
// for every window start p, so the buffer keeps a byte before the data and
// a window's worth and more after it.
struct LineScanner {
  const char* name;
  // Goes through the windows of [p, p + size), p being `base` bytes from
  // the start of the data, writing each marked line that ends there to
  // out[count], out[count + 1], ... and moving `count` on; the lines in
  // between only move the state on. Stops before a window once `count` is
  // above kIndexCapacity - kMarkedPerWindow, and returns the bytes gone
  // through (`size` when all). Most windows hold neither a marker nor the
  // end of a marked line, and cost a few instructions.
  size_t (*index)(const char* p, size_t size, size_t base, const LineMarker& marker,
                  IndexState& state, MarkedLine* out, size_t& count);
};

// The fastest scanner this processor runs.
const LineScanner& bestLineScanner();
// Every scanner this processor runs, the portable one first (for tests).
std::vector<const LineScanner*> availableLineScanners();

}  // namespace kalvoro
