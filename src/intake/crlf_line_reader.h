// CrlfLineReader delivers the lines of the game file, each without its CR LF.
// Only the pair CR LF ends a line; a lone CR or LF is an ordinary byte, and
// bytes after the last CR LF are never delivered. The file is read in blocks
// that grow to 256 KiB while the reads come back full: a block that stays in
// the core's own cache between the system's copy and the scan costs less
// than a larger one, read fewer times. A line may be of any length.
// nextLine delivers every line; nextMarkedLine only the lines that hold a
// given marker (the lines a tag rule may match) and counts the others in
// passing, which spares a call for each line of move text: its line ends
// and markers are found 64 bytes at a time with vector compares
// (line_scan.h), so reading costs about what reading the file does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "intake/line_scan.h"
#include "platform/file_system.h"

namespace kalvoro {

// The sizes the game file is read in: a first read of 64 KiB, doubling while
// the reads come back full, up to the block size. Every reader of the game
// file reads by it, so that a run makes the same calls however it reads.
class ReadSizes {
 public:
  explicit ReadSizes(size_t blockSize);
  size_t next() const { return next_; }
  // After a read of `next()` bytes gave `got` (a count, or minus an error:
  // only a full read makes the next one larger).
  void after(long got) {
    if (size_t(got) == next_) next_ = std::min(next_ * 2, block_);
  }

 private:
  static constexpr size_t kFirstRead = size_t(64) << 10;
  size_t block_;
  size_t next_;
};

// Whole lines read already, in a buffer laid out for a scan: the `size`
// bytes of the lines (the last ending in CR LF) from `begin`, which is at
// least kHeldBefore, after a byte that is not CR, and kScanReach zero bytes
// after them. (The branches gcov finds on its first line are those of its
// buffer's implicit moves and release, whether it holds anything: coverage
// leaves them out.)
struct HeldLines {  // GCOVR_EXCL_BR_LINE
  static constexpr size_t kHeldBefore = kScanWindow;
  std::unique_ptr<char[]> buffer;
  size_t begin = kHeldBefore;
  size_t size = 0;

  const char* data() const { return buffer.get() + begin; }
};

enum class LineStatus {
  Line,   // `line` holds the next line, valid until the next call
  End,    // no more lines
  Error,  // a read failed; errorNumber() has its errno. Calling again retries the read.
};

class CrlfLineReader {
 public:
  // source may be null: the reader then reports End at once. The scanner of
  // nextMarkedLine is the fastest one unless a test chooses.
  explicit CrlfLineReader(std::unique_ptr<ByteSource> source, size_t blockSize = 1 << 18,
                          const LineScanner& scanner = bestLineScanner());
  // A reader of lines read already: it reads nothing more.
  explicit CrlfLineReader(HeldLines lines, const LineScanner& scanner = bestLineScanner());

  // The next line. A plain loop: the program reads by nextMarkedLine, and
  // every line is read only by the tests, the fuzz targets and the
  // benchmarks.
  LineStatus nextLine(std::string_view& line);
  // The next line that holds the marker, with the count of lines passed
  // since the previous one delivered (or the start); at End or Error,
  // `passed` counts the lines since then. Not to be mixed with nextLine.
  // The marked lines are found many at a time (LineScanner::index); inline
  // is only the handing out of the next one found.
  LineStatus nextMarkedLine(const LineMarker& marker, std::string_view& line, uint64_t& passed) {
    if (nextMarked_ == markedCount_) {
      // Nothing out of line takes `line`, so that the caller's copy of it
      // may stay in registers.
      LineStatus status = indexMarked(marker);
      if (status != LineStatus::Line) {
        passed = std::exchange(index_.passed, 0);
        return status;
      }
    }
    const MarkedLine& found = marked_[nextMarked_++];
    line = std::string_view(data_ + found.begin, found.end - found.begin);
    passed = found.passed;
    return LineStatus::Line;
  }
  int errorNumber() const { return error_; }
  // Ends the intake at a read error: the bytes since the last terminator are dropped.
  void abandon();

 private:
  // Reads another block after the bytes held, keeping the unfinished line:
  // Line when bytes came, else End or Error.
  LineStatus readMore();
  // Finds the next marked lines, reading more when all bytes read are
  // indexed: Line when some are found, else End or Error.
  LineStatus indexMarked(const LineMarker& marker);

  std::unique_ptr<ByteSource> source_;
  ReadSizes readSizes_;
  // Left uninitialised: only the pages that reads fill are ever touched, so
  // a small file costs a page or two, not the whole block. The data starts a
  // window into it (data_), after zero bytes that a scan may look back at.
  std::unique_ptr<char[]> buffer_;
  char* data_ = nullptr;
  size_t capacity_ = 0;  // bytes from data_
  size_t begin_ = 0;     // first byte not yet delivered
  size_t end_ = 0;       // end of the bytes read
  size_t scan_ = 0;      // first byte not yet scanned
  // nextMarkedLine's place: the marked lines found and not yet delivered
  // (from nextMarked_ to markedCount_), and the index pass's state, whose
  // line start is begin_ whenever more is read.
  const LineScanner& scanner_;
  std::unique_ptr<MarkedLine[]> marked_;  // kIndexCapacity, touched only as used
  size_t markedCount_ = 0;
  size_t nextMarked_ = 0;
  IndexState index_;
  bool eof_ = false;
  int error_ = 0;
};

}  // namespace kalvoro
