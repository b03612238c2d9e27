#include "intake/crlf_line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "intake/uninitialized_array.h"

namespace kalvoro {

namespace {

// Zero bytes before the data, which a scan may look back at (read as "no
// CR"); a window's worth keeps the data aligned as the buffer is.
constexpr size_t kBefore = HeldLines::kHeldBefore;

}  // namespace

ReadSizes::ReadSizes(size_t blockSize)
    : block_(std::max<size_t>(blockSize, 1)), next_(std::min(block_, kFirstRead)) {}

CrlfLineReader::CrlfLineReader(std::unique_ptr<ByteSource> source, size_t blockSize,
                               const LineScanner& scanner)
    : source_(std::move(source)),
      readSizes_(blockSize),
      scanner_(scanner),
      marked_(uninitializedArray<MarkedLine>(kIndexCapacity)) {
  if (!source_) eof_ = true;
}

CrlfLineReader::CrlfLineReader(HeldLines lines, const LineScanner& scanner)
    : readSizes_(1),
      buffer_(std::move(lines.buffer)),
      data_(buffer_ ? buffer_.get() + lines.begin : nullptr),
      capacity_(lines.size),
      end_(lines.size),
      scanner_(scanner),
      marked_(uninitializedArray<MarkedLine>(kIndexCapacity)),
      eof_(true) {}

LineStatus CrlfLineReader::nextLine(std::string_view& line) {
  // Each LF whose byte before, within the pending bytes, is CR ends a line.
  // An LF first in the pending bytes follows the previous terminator (or
  // starts the file) and ends nothing.
  for (;;) {
    while (scan_ < end_) {
      const void* found = std::memchr(data_ + scan_, '\n', end_ - scan_);
      if (!found) {
        scan_ = end_;
        break;
      }
      size_t lf = size_t(static_cast<const char*>(found) - data_);
      scan_ = lf + 1;
      if (lf > begin_ && data_[lf - 1] == '\r') {
        line = std::string_view(data_ + begin_, lf - 1 - begin_);
        begin_ = lf + 1;
        return LineStatus::Line;
      }
    }
    if (eof_) return LineStatus::End;  // bytes after the last CR LF are dropped
    LineStatus status = readMore();
    if (status != LineStatus::Line) return status;
  }
}

LineStatus CrlfLineReader::readMore() {
  // Make room for one more block: move the unfinished line to the front,
  // then grow when that still leaves less than a block free. Scanning goes
  // on at the first new byte; the CR before it stays in the buffer.
  if (begin_ > 0) {
    std::memmove(data_, data_ + begin_, end_ - begin_);
    end_ -= begin_;
    scan_ -= begin_;
    begin_ = 0;
  }
  const size_t readSize = readSizes_.next();
  if (capacity_ < end_ + readSize + kScanReach) {
    size_t capacity = std::max(end_ + readSize + kScanReach, capacity_ * 2);
    auto grown = uninitializedArray<char>(kBefore + capacity);
    std::memset(grown.get(), 0, kBefore);  // read as "no CR" before the data
    if (end_ > 0) std::memcpy(grown.get() + kBefore, data_, end_);
    buffer_ = std::move(grown);
    data_ = buffer_.get() + kBefore;
    capacity_ = capacity;
  }
  long n = source_->read(data_ + end_, readSize);
  if (n < 0) {
    error_ = static_cast<int>(-n);
    return LineStatus::Error;
  }
  error_ = 0;
  if (n == 0) {
    eof_ = true;
    return LineStatus::End;
  }
  // Reads grow to the block size while they come back full: a small file
  // takes a small buffer, a large one soon reads whole blocks.
  readSizes_.after(n);
  end_ += static_cast<size_t>(n);
  // What a scan loads past the data reads defined bytes.
  std::memset(data_ + end_, 0, kScanReach);
  return LineStatus::Line;
}

LineStatus CrlfLineReader::indexMarked(const LineMarker& marker) {
  // A mark in the last two bytes read is held back until the two bytes
  // after it are read too: only then does the scan know whether it is
  // followed as the marker requires. At the end of the file nothing follows.
  // No line end is held back: the byte before an LF that ends a line is CR.
  auto limit = [&] {
    if (eof_) return end_;
    if (end_ >= 2 && data_[end_ - 2] == marker.mark) return end_ - 2;
    if (end_ >= 1 && data_[end_ - 1] == marker.mark) return end_ - 1;
    return end_;
  };
  markedCount_ = nextMarked_ = 0;
  for (;;) {
    if (size_t scanEnd = limit(); scan_ < scanEnd) {
      scan_ += scanner_.index(data_ + scan_, scanEnd - scan_, scan_, marker, index_, marked_.get(),
                              markedCount_);
      if (markedCount_ > 0) return LineStatus::Line;
      continue;
    }
    if (eof_) break;  // the bytes after the last line end are dropped
    // The unfinished line moves to the front of the buffer with the next read.
    begin_ = index_.lineBegin;
    LineStatus status = readMore();
    index_.lineBegin = begin_;
    if (status == LineStatus::Error) return status;
  }
  return LineStatus::End;
}

void CrlfLineReader::abandon() {
  eof_ = true;
  begin_ = end_ = scan_ = 0;
  markedCount_ = nextMarked_ = 0;
  index_ = {};
}

}  // namespace kalvoro
