#include "intake/crlf_line_reader.h"

#include <algorithm>
#include <cstring>

namespace kalvoro {

CrlfLineReader::CrlfLineReader(std::unique_ptr<ByteSource> source, size_t blockSize)
    : source_(std::move(source)), blockSize_(std::max<size_t>(blockSize, 1)) {
  if (!source_) eof_ = true;
}

LineStatus CrlfLineReader::nextLine(std::string_view& line) {
  for (;;) {
    // Look for the next LF whose byte before, within the pending bytes, is CR.
    // An LF at the start of the pending bytes follows the previous terminator
    // (or starts the file) and ends nothing.
    const char* data = buffer_.data();
    while (scan_ < end_) {
      const void* hit = std::memchr(data + scan_, '\n', end_ - scan_);
      if (!hit) {
        scan_ = end_;
        break;
      }
      size_t lf = static_cast<size_t>(static_cast<const char*>(hit) - data);
      scan_ = lf + 1;
      if (lf > begin_ && data[lf - 1] == '\r') {
        line = std::string_view(data + begin_, lf - 1 - begin_);
        begin_ = scan_;
        return LineStatus::Line;
      }
    }
    if (eof_) return LineStatus::End;  // bytes after the last CR LF are dropped

    // Make room for one more block: move the unfinished line to the front,
    // then grow when it still leaves less than a block free. The scan goes on
    // where it stopped; the CR before the first new byte is kept.
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      scan_ -= begin_;
      begin_ = 0;
    }
    if (buffer_.size() - end_ < blockSize_) {
      buffer_.resize(std::max(end_ + blockSize_, buffer_.size() * 2));
    }
    long n = source_->read(buffer_.data() + end_, blockSize_);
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
  }
}

void CrlfLineReader::abandon() {
  eof_ = true;
  begin_ = end_ = scan_ = 0;
}

}  // namespace kalvoro
