// Fuzz target: the line reader over arbitrary bytes delivered in arbitrary
// chunk sizes, with one read failing somewhere and retried, against a naive
// reader that walks the bytes one at a time. Both must give the same lines,
// the same count and the same end. Read again for the marked lines (those
// holding "[" with "Wh", "Bl" or "Re" after it), with each scanner the
// processor runs, the reader must give every marked line of the naive
// reading with the count of lines between: unmarked lines it gives along
// with them count as passed.
//
// Input: byte 0 picks the block size, bytes 1 to 4 the chunk sizes the
// source delivers in turn, byte 5 where a read fails once (0: never); the
// rest is the file.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "intake/crlf_line_reader.h"
#include "support/marker_as_defined.h"
#include "support/test_sources.h"

namespace {

constexpr size_t kHeader = 6;

// Every LF whose byte before, since the last line end, is CR ends a line.
std::vector<std::string> naiveLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string current;
  for (char c : bytes) {
    if (c == '\n' && !current.empty() && current.back() == '\r') {
      current.pop_back();
      lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return lines;  // bytes after the last line end are never a line
}

// Small sizes split line ends across reads; large ones fill whole blocks.
size_t sizeFrom(uint8_t b) { return b < 192 ? 1 + b % 17 : size_t(b) * 40; }

const kalvoro::LineMarker kMarker{'[', {{{'W', 'h'}, {'B', 'l'}, {'R', 'e'}, {'W', 'h'}}}};

bool marked(std::string_view line) { return kalvoro::testing::heldBy(kMarker, line); }

// Marked lines, each with the count of lines before it since the previous
// one; last, the lines after the last.
std::vector<std::pair<std::string, uint64_t>> markedOf(const std::vector<std::string>& lines) {
  std::vector<std::pair<std::string, uint64_t>> out;
  uint64_t passed = 0;
  for (const std::string& line : lines) {
    if (marked(line)) {
      out.emplace_back(line, passed);
      passed = 0;
    } else {
      ++passed;
    }
  }
  out.emplace_back("", passed);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  const size_t blockSize = sizeFrom(data[0]);
  const std::vector<size_t> chunks = {sizeFrom(data[1]), sizeFrom(data[2]), sizeFrom(data[3]),
                                      sizeFrom(data[4])};
  const std::string bytes(reinterpret_cast<const char*>(data + kHeader), size - kHeader);

  auto source = std::make_unique<kalvoro::testing::ScriptedSource>(bytes, chunks);
  if (data[5] != 0) source->failAt(size_t(data[5]) * 7 % (bytes.size() + 1), EIO);
  kalvoro::CrlfLineReader reader(std::move(source), blockSize);

  std::vector<std::string> lines;
  std::string_view line;
  int errors = 0;
  for (;;) {
    kalvoro::LineStatus status = reader.nextLine(line);
    if (status == kalvoro::LineStatus::End) break;
    if (status == kalvoro::LineStatus::Error) {
      // A failed read is retried, as after the user's Retry.
      if (reader.errorNumber() != EIO || ++errors > 1) std::abort();
      continue;
    }
    lines.emplace_back(line);
  }
  if (reader.nextLine(line) != kalvoro::LineStatus::End) std::abort();  // the end stays
  const std::vector<std::string> naive = naiveLines(bytes);
  if (lines != naive) std::abort();

  const auto expected = markedOf(naive);
  for (const kalvoro::LineScanner* scanner : kalvoro::availableLineScanners()) {
    auto again = std::make_unique<kalvoro::testing::ScriptedSource>(bytes, chunks);
    if (data[5] != 0) again->failAt(size_t(data[5]) * 7 % (bytes.size() + 1), EIO);
    kalvoro::CrlfLineReader markedReader(std::move(again), blockSize, *scanner);
    std::vector<std::pair<std::string, uint64_t>> got;
    uint64_t counted = 0;
    uint64_t passed = 0;
    errors = 0;
    for (;;) {
      kalvoro::LineStatus status = markedReader.nextMarkedLine(kMarker, line, passed);
      counted += passed;
      if (status == kalvoro::LineStatus::End) break;
      if (status == kalvoro::LineStatus::Error) {
        if (markedReader.errorNumber() != EIO || ++errors > 1) std::abort();
        continue;
      }
      if (marked(line)) {
        got.emplace_back(line, counted);
        counted = 0;
      } else {
        ++counted;
      }
    }
    got.emplace_back("", counted);
    if (got != expected) std::abort();
  }
  return 0;
}
