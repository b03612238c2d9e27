#include "intake/line_scan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "intake/crlf_line_reader.h"
#include "intake/test_sources.h"

namespace kalvoro {
namespace {

using testing::ScriptedSource;

const LineMarker kMarker{'[', {{{'W', 'h'}, {'B', 'l'}, {'R', 'e'}, {'W', 'h'}}}};

// The masks of a window as their definition states them, a byte at a time.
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

TEST(LineScanTest, EveryScannerGivesTheDefinedMasks) {
  const std::vector<const LineScanner*> scanners = availableLineScanners();
  ASSERT_EQ(std::string(scanners.front()->name), "portable");
  for (const LineScanner* scanner : scanners) {
    for (const std::string& bytes : windowCases()) {
      for (char before : {'\r', 'x'}) {
        ScanBuffer buffer(bytes, before);
        for (size_t start : {size_t(0), size_t(1), size_t(kScanWindow)}) {
          // Every size a window may be cut to, and more than one window.
          for (size_t size = 1; start + size <= bytes.size(); ++size) {
            const char* p = buffer.data() + start;
            WindowBits got = scanner->window(p, size, kMarker);
            WindowBits want = definedBits(p, size, kMarker);
            ASSERT_EQ(got.ends, want.ends) << scanner->name << " start " << start << " size "
                                           << size << " in " << ::testing::PrintToString(bytes);
            ASSERT_EQ(got.marks, want.marks) << scanner->name << " start " << start << " size "
                                             << size << " in " << ::testing::PrintToString(bytes);
          }
        }
      }
    }
  }
}

TEST(LineScanTest, EveryScannerSkipsToTheFirstMarkedWindow) {
  // Windows of line ends only, then one with a marker at a place of its
  // own; the skip passes the first, counts their ends and stops there.
  for (const LineScanner* scanner : availableLineScanners()) {
    for (size_t windows : {size_t(0), size_t(1), size_t(5)}) {
      for (size_t at : {size_t(0), size_t(1), size_t(31), size_t(62), size_t(63)}) {
        std::string bytes;
        for (size_t w = 0; w < windows; ++w) {
          std::string window(kScanWindow, 'x');
          window.replace(w % 60, 2, "\r\n");
          window.replace(62, 2, "\r\n");  // the last line end at the window's edge
          bytes += window;
        }
        std::string last(kScanWindow + 3, 'y');
        last.replace(at, 3, "[Bl");
        bytes += last;
        ScanBuffer buffer(bytes, 'x');
        SkipResult skipped;
        WindowBits found;
        size_t stop = scanner->skip(buffer.data(), bytes.size(), kMarker, skipped, found);
        EXPECT_EQ(stop, windows * kScanWindow) << scanner->name << " " << windows << " " << at;
        EXPECT_EQ(skipped.endCount, 2 * windows) << scanner->name;
        EXPECT_EQ(skipped.afterLastEnd, windows ? windows * kScanWindow : 0) << scanner->name;
        EXPECT_EQ(found.marks, uint64_t(1) << at) << scanner->name;
        // Without a marker the skip runs to the end.
        std::string plain = bytes.substr(0, windows * kScanWindow);
        SkipResult all;
        EXPECT_EQ(scanner->skip(buffer.data(), plain.size(), kMarker, all, found), plain.size());
        EXPECT_EQ(all.endCount, 2 * windows) << scanner->name;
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
        if (kMarker.heldBy(line)) markedGot.emplace_back(line);
      }
      counted += passed;
      for (const std::string& l : lines) {
        if (kMarker.heldBy(l)) markedWant.push_back(l);
      }
      EXPECT_EQ(markedGot, markedWant) << scanner->name << ", block " << block;
      EXPECT_EQ(counted, lines.size()) << scanner->name << ", block " << block;
    }
  }
}

}  // namespace
}  // namespace kalvoro
