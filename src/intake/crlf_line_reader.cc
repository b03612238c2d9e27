#include "intake/crlf_line_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvoro {

namespace {

// LF bytes are found 64 at a time with vector compares, and the positions of
// a chunk of the buffer are written to a small array in one tight loop with
// few branches; nextLine then takes them one by one. The buffer keeps a
// window's worth of bytes beyond the data so that a window may always be
// loaded whole; bits past the data are masked off.
constexpr size_t kWindow = 64;
constexpr size_t kChunk = 4096;  // bytes indexed at a time (a multiple of kWindow)

// Bit i is set when p[i] is LF.
inline uint64_t lfMask(const char* p) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  auto bits = [&](size_t i) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))) << (16 * i);
  };
  return bits(0) | bits(1) | bits(2) | bits(3);
#else
  uint64_t mask = 0;
  for (size_t i = 0; i < kWindow; ++i) mask |= uint64_t(p[i] == '\n') << i;
  return mask;
#endif
}

// Writes the offsets (from p) of the LF bytes among the first `size` bytes
// at p, which are at most kChunk, and returns their count. `out` has room for
// kChunk + 4 offsets: up to four are written for each window whatever its
// count, so that the usual window (a line or two) takes no branch.
size_t indexLfs(const char* p, size_t size, uint16_t* out) {
  size_t count = 0;
  for (size_t w = 0; w < size; w += kWindow) {
    uint64_t mask = lfMask(p + w);
    if (size - w < kWindow) mask &= (uint64_t(1) << (size - w)) - 1;
    size_t bits = bitCount(mask);
    for (size_t i = 0; i < 4; ++i) {
      out[count + i] = uint16_t(w + size_t(std::countr_zero(mask)));
      mask &= mask - 1;
    }
    for (size_t i = 4; i < bits; ++i) {
      out[count + i] = uint16_t(w + size_t(std::countr_zero(mask)));
      mask &= mask - 1;
    }
    count += bits;
  }
  return count;
}

}  // namespace

CrlfLineReader::CrlfLineReader(std::unique_ptr<ByteSource> source, size_t blockSize,
                               const LineScanner& scanner)
    : source_(std::move(source)),
      blockSize_(std::max<size_t>(blockSize, 1)),
      readSize_(std::min(blockSize_, kFirstRead)),
      lfs_(kChunk + 4),
      scanner_(scanner),
      marked_(std::make_unique_for_overwrite<MarkedLine[]>(kIndexCapacity)) {
  if (!source_) eof_ = true;
}

LineStatus CrlfLineReader::findMore() {
  for (;;) {
    if (scan_ < end_) {
      size_t size = std::min(kChunk, end_ - scan_);
      lfCount_ = indexLfs(data_ + scan_, size, lfs_.data());
      nextLf_ = 0;
      chunkBase_ = scan_;
      scan_ += size;
      if (lfCount_ > 0) return LineStatus::Line;
      continue;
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
  if (capacity_ < end_ + readSize_ + kScanReach) {
    size_t capacity = std::max(end_ + readSize_ + kScanReach, capacity_ * 2);
    auto grown = std::make_unique_for_overwrite<char[]>(kWindow + capacity);
    std::memset(grown.get(), 0, kWindow);  // read as "no CR" before the data
    if (end_ > 0) std::memcpy(grown.get() + kWindow, data_, end_);
    buffer_ = std::move(grown);
    data_ = buffer_.get() + kWindow;
    capacity_ = capacity;
  }
  long n = source_->read(data_ + end_, readSize_);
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
  if (size_t(n) == readSize_) readSize_ = std::min(readSize_ * 2, blockSize_);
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
  nextLf_ = lfCount_ = 0;
  markedCount_ = nextMarked_ = 0;
  index_ = {};
}

}  // namespace kalvoro
