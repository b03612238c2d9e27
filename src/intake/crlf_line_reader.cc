#include "intake/crlf_line_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// The number of bits set, without a library call where the target has no
// population-count instruction.
inline size_t bitCount(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return size_t((x * 0x0101010101010101u) >> 56);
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

CrlfLineReader::CrlfLineReader(std::unique_ptr<ByteSource> source, size_t blockSize)
    : source_(std::move(source)), blockSize_(std::max<size_t>(blockSize, 1)), lfs_(kChunk + 4) {
  if (!source_) eof_ = true;
}

LineStatus CrlfLineReader::findMore() {
  for (;;) {
    if (scan_ < end_) {
      size_t size = std::min(kChunk, end_ - scan_);
      lfCount_ = indexLfs(buffer_.get() + scan_, size, lfs_.data());
      nextLf_ = 0;
      chunkBase_ = scan_;
      scan_ += size;
      if (lfCount_ > 0) return LineStatus::Line;
      continue;
    }
    if (eof_) return LineStatus::End;  // bytes after the last CR LF are dropped

    // Make room for one more block: move the unfinished line to the front,
    // then grow when that still leaves less than a block free. Indexing goes
    // on at the first new byte; the CR before it stays in the buffer.
    if (begin_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
      end_ -= begin_;
      scan_ -= begin_;
      begin_ = 0;
    }
    if (capacity_ < end_ + blockSize_ + kWindow) {
      size_t capacity = std::max(end_ + blockSize_ + kWindow, capacity_ * 2);
      auto grown = std::make_unique_for_overwrite<char[]>(capacity);
      if (end_ > 0) std::memcpy(grown.get(), buffer_.get(), end_);
      buffer_ = std::move(grown);
      capacity_ = capacity;
    }
    long n = source_->read(buffer_.get() + end_, blockSize_);
    if (n < 0) {
      error_ = static_cast<int>(-n);
      return LineStatus::Error;
    }
    error_ = 0;
    if (n == 0) {
      eof_ = true;
      return LineStatus::End;
    }
    end_ += static_cast<size_t>(n);
    // The window loaded past the data reads defined bytes.
    std::memset(buffer_.get() + end_, 0, kWindow);
  }
}

void CrlfLineReader::abandon() {
  eof_ = true;
  begin_ = end_ = scan_ = 0;
  nextLf_ = lfCount_ = 0;
}

}  // namespace kalvoro
