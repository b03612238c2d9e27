// CrlfLineReader delivers the lines of the game file, each without its CR LF.
// Only the pair CR LF ends a line; a lone CR or LF is an ordinary byte, and
// bytes after the last CR LF are never delivered. The file is read in large
// blocks and line ends are found 64 bytes at a time with vector compares,
// so reading costs about what reading the file does; a line may be of any
// length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace kalvoro {

enum class LineStatus {
  Line,   // `line` holds the next line, valid until the next call
  End,    // no more lines
  Error,  // a read failed; errorNumber() has its errno. Calling again retries the read.
};

class CrlfLineReader {
 public:
  // source may be null: the reader then reports End at once.
  explicit CrlfLineReader(std::unique_ptr<ByteSource> source, size_t blockSize = 1 << 20);

  LineStatus nextLine(std::string_view& line) {
    // Kept inline, so that the line stays in registers on its way to the
    // caller: each LF found whose byte before, within the pending bytes, is
    // CR ends a line. An LF first in the pending bytes follows the previous
    // terminator (or starts the file) and ends nothing.
    for (;;) {
      while (nextLf_ < lfCount_) {
        size_t lf = chunkBase_ + lfs_[nextLf_++];
        if (lf > begin_ && buffer_[lf - 1] == '\r') {
          line = std::string_view(buffer_.get() + begin_, lf - 1 - begin_);
          begin_ = lf + 1;
          return LineStatus::Line;
        }
      }
      LineStatus status = findMore();
      if (status != LineStatus::Line) return status;
    }
  }
  int errorNumber() const { return error_; }
  // Ends the intake at a read error: the bytes since the last terminator are dropped.
  void abandon();

 private:
  // Finds the LFs of the next chunk of the buffer, reading another block
  // first when all are used: Line when there are more to look at, else End
  // or Error.
  LineStatus findMore();

  std::unique_ptr<ByteSource> source_;
  size_t blockSize_;
  // Left uninitialised: only the pages that reads fill are ever touched, so
  // a small file costs a page or two, not the whole block.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t begin_ = 0;           // first byte not yet delivered
  size_t end_ = 0;             // end of the bytes read
  size_t scan_ = 0;            // first byte not yet indexed
  std::vector<uint16_t> lfs_;  // LF offsets in the chunk last indexed
  size_t chunkBase_ = 0;       // the byte the offsets count from
  size_t lfCount_ = 0;
  size_t nextLf_ = 0;  // the next offset to look at
  bool eof_ = false;
  int error_ = 0;
};

}  // namespace kalvoro
