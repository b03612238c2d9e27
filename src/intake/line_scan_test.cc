#include "intake/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "intake/crlf_line_reader.h"
#include "support/marker_as_defined.h"
#include "support/test_sources.h"

namespace kalvoro {
namespace {

using testing::ScriptedSource;

const LineMarker kMarker{'[', {{{'W', 'h'}, {'B', 'l'}, {'R', 'e'}, {'W', 'h'}}}};

// The masks of a window as their definition states them, a byte at a time
// (bits at and past `size` clear).
WindowBits definedBits(const char* p, size_t size, const LineMarker& marker) {
  WindowBits bits;
  for (size_t i = 0; i < std::min(size, kScanWindow); ++i) {
    if (p[i] == '\n' && p[i - 1] == '\r') bits.ends |= uint64_t(1) << i;
    if (p[i] != marker.mark) continue;
    for (const auto& pair : marker.followers) {
      if (p[i + 1] == pair[0] && p[i + 2] == pair[1]) bits.marks |= uint64_t(1) << i;
    }
  }
  return bits;
}

// Bytes laid out as the reader lays them out: one byte before the data and
// a scan's reach after it, so every scanner may read what it reads.
struct ScanBuffer {
  explicit ScanBuffer(const std::string& bytes, char before = '\r')
      : storage(1 + bytes.size() + kScanReach, '\0') {
    storage[0] = before;
    std::copy(bytes.begin(), bytes.end(), storage.begin() + 1);
  }
  const char* data() const { return storage.data() + 1; }
  std::vector<char> storage;
};

// Windows of two: line ends and markers at every place of the first window,
// their CR or their followers in the window before or after it.
std::vector<std::string> windowCases() {
  std::vector<std::string> cases;
  const std::string blank(2 * kScanWindow, 'x');
  for (size_t at = 0; at <= kScanWindow; ++at) {
    std::string lf = blank, cr = blank, lone = blank, mark = blank, near = blank;
    lf[at] = '\n';  // at 0 its CR is the byte before the data
    if (at > 0) lf[at - 1] = '\r';
    cr[at] = '\r';  // a CR last in a window, its LF first in the next
    cr[at + 1] = '\n';
    lone[at] = '\n';  // an LF without CR, and a CR without LF
    lone[at + 2] = '\r';
    mark.replace(at, 3, "[Re");  // followers past the window's end
    near.replace(at, 3, "[Rx");  // a mark byte not followed by a pair
    near[(at + 5) % blank.size()] = '[';
    cases.insert(cases.end(), {lf, cr, lone, mark, near});
  }
  // Everything at once, and every line end of a window.
  std::string dense;
  while (dense.size() < 2 * kScanWindow) dense += "\r\n[Wh[Bl\n\r[";
  cases.push_back(dense);
  std::string allEnds;
  while (allEnds.size() < 2 * kScanWindow) allEnds += "\r\n";
  cases.push_back(allEnds);
  cases.push_back("\n" + allEnds);
  return cases;
}

// The marked lines of [0, size) by their definition, a byte at a time: a
// line ends at each LF with CR before it and is marked when a marker starts
// at one of its bytes (its followers may lie past `size`).
std::vector<MarkedLine> definedMarkedLines(const char* p, size_t size, IndexState& state,
                                           const LineMarker& marker) {
  std::vector<MarkedLine> lines;
  for (size_t i = 0; i < size; ++i) {
    if (p[i] == '\n' && p[i - 1] == '\r') {
      if (state.marked) {
        lines.push_back({state.lineBegin, i - 1, state.passed});
        state.passed = 0;
      } else {
        ++state.passed;
      }
      state.lineBegin = i + 1;
      state.marked = false;
    } else if (definedBits(p + i, 1, marker).marks != 0) {
      state.marked = true;
    }
  }
  return lines;
}

// Index passes over the window cases and over lines of every length with
// markers in them, in pieces cut at every place of the first windows (the
// state carried from one piece to the next) and with the output nearly full
// (the pass stops early, and the next one goes on where it stopped): the
// lines found, their counts and the state are the defined ones.
TEST(LineScanTest, EveryScannerIndexesTheDefinedMarkedLines) {
  std::vector<std::string> cases = windowCases();
  std::string lines;
  for (size_t length = 0; length <= 2 * kScanWindow + 1; ++length) {
    std::string line(length, 'm');
    if (length >= 3) line.replace(length % 3 == 0 ? 0 : length - 3, 3, "[Bl");
    if (length % 5 == 0) line = "[Wh[Re" + line;  // more than one marker in a line
    lines += line + "\r\n";
  }
  cases.push_back(lines + "tail[Wh");
  const std::vector<const LineScanner*> scanners = availableLineScanners();
  ASSERT_EQ(std::string(scanners.front()->name), "portable");
  for (const LineScanner* scanner : scanners) {
    for (const std::string& bytes : cases) {
      for (char before : {'\r', 'x'}) {  // an LF first in the data ends a line or not
        ScanBuffer buffer(bytes, before);
        IndexState wantState;
        const std::vector<MarkedLine> want =
            definedMarkedLines(buffer.data(), bytes.size(), wantState, kMarker);
        for (size_t cut = 0; cut <= std::min(bytes.size(), 2 * kScanWindow + 1); ++cut) {
          for (size_t startCount : {size_t(0), kIndexCapacity - kMarkedPerWindow}) {
            std::vector<MarkedLine> out(kIndexCapacity);
            std::vector<MarkedLine> got;
            IndexState state;
            size_t at = 0;
            auto pass = [&](size_t end) {
              while (at < end) {
                size_t count = startCount;
                at += scanner->index(buffer.data() + at, end - at, at, kMarker, state, out.data(),
                                     count);
                ASSERT_LE(count, kIndexCapacity);
                got.insert(got.end(), out.begin() + ptrdiff_t(startCount),
                           out.begin() + ptrdiff_t(count));
                startCount = 0;  // nearly full only at the first pass
              }
            };
            pass(cut);
            pass(bytes.size());
            ASSERT_TRUE(got == want) << scanner->name << " cut " << cut << " from " << startCount
                                     << " in " << ::testing::PrintToString(bytes);
            EXPECT_EQ(state.lineBegin, wantState.lineBegin) << scanner->name;
            EXPECT_EQ(state.marked, wantState.marked) << scanner->name;
            EXPECT_EQ(state.passed, wantState.passed) << scanner->name;
          }
        }
      }
    }
  }
}

// The lines of a file by their definition: the bytes between CR LF pairs.
std::vector<std::string> definedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t end; (end = bytes.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
    lines.push_back(bytes.substr(begin, end - begin));
  }
  return lines;
}

TEST(LineScanTest, EveryScannerReadsTheSameLinesAcrossBlocks) {
  // Line ends at every place of a window, reads of sizes around the window
  // so that a CR ends one read and its LF starts the next, markers first and
  // last in a read.
  std::string bytes;
  for (size_t length = 0; length <= 2 * kScanWindow + 1; ++length) {
    std::string line(length, 'm');
    if (length >= 3) line.replace(length % 3 == 0 ? 0 : length - 3, 3, "[Wh");
    bytes += line + "\r\n";
  }
  bytes += "tail[Re";  // no line end after it: never delivered
  const std::vector<std::string> lines = definedLines(bytes);
  for (const LineScanner* scanner : availableLineScanners()) {
    for (size_t block : {size_t(1), size_t(2), size_t(63), size_t(64), size_t(65), size_t(129)}) {
      CrlfLineReader every(std::make_unique<ScriptedSource>(bytes), block, *scanner);
      std::vector<std::string> got;
      std::string_view line;
      while (every.nextLine(line) == LineStatus::Line) got.emplace_back(line);
      EXPECT_EQ(got, lines) << scanner->name << ", block " << block;

      CrlfLineReader marked(std::make_unique<ScriptedSource>(bytes), block, *scanner);
      uint64_t passed = 0, counted = 0;
      std::vector<std::string> markedGot, markedWant;
      while (marked.nextMarkedLine(kMarker, line, passed) == LineStatus::Line) {
        counted += passed + 1;
        if (testing::heldBy(kMarker, line)) markedGot.emplace_back(line);
      }
      counted += passed;
      for (const std::string& l : lines) {
        if (testing::heldBy(kMarker, l)) markedWant.push_back(l);
      }
      EXPECT_EQ(markedGot, markedWant) << scanner->name << ", block " << block;
      EXPECT_EQ(counted, lines.size()) << scanner->name << ", block " << block;
    }
  }
}

// The vector scanner of each system is among those the tests above check,
// and the one a run uses.
TEST(LineScanTest, TheSystemsVectorScannerIsTestedAndChosen) {
#if defined(__x86_64__)
  const char* expected = "sse2";  // at least: wider ones where the processor has them
#elif defined(__aarch64__)
  const char* expected = "neon";
#elif defined(__wasm__)
  const char* expected = "wasm-simd128";
#else
  const char* expected = nullptr;
#endif
  if (!expected) GTEST_SKIP() << "no vector scanner on this system";
  std::vector<std::string> names;
  for (const LineScanner* scanner : availableLineScanners()) names.push_back(scanner->name);
  EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end());
  EXPECT_EQ(names.back(), bestLineScanner().name);
#if !defined(__x86_64__)
  EXPECT_EQ(std::string(bestLineScanner().name), expected);
#endif
  // Under an emulated processor of a known level (scripts/cpu_levels.sh),
  // the scanner of that level and none wider.
  if (const char* level = std::getenv("KALVORO_EXPECT_SCANNER")) {
    EXPECT_EQ(std::string(bestLineScanner().name), level);
    return;
  }
#if defined(__x86_64__) && defined(__linux__)
  // Else the widest scanner of the processor the system describes.
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::set<std::string> flags;
  for (std::string line; std::getline(cpuinfo, line);) {
    if (!line.starts_with("flags")) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string word; words >> word;) flags.insert(word);
    break;
  }
  ASSERT_FALSE(flags.empty()) << "no flags in /proc/cpuinfo";
  const bool avx2 = flags.count("avx2") && flags.count("bmi2") && flags.count("popcnt");
  const char* widest = avx2 && flags.count("avx512bw") ? "avx512bw" : avx2 ? "avx2" : "sse2";
  EXPECT_EQ(std::string(bestLineScanner().name), widest);
#endif
}

}  // namespace
}  // namespace kalvoro
