// CrlfLineReader delivers the lines of the game file, each without its CR LF.
// Only the pair CR LF ends a line; a lone CR or LF is an ordinary byte, and
// bytes after the last CR LF are never delivered. The file is read in large
// blocks and terminators are found with memchr, so reading costs about what
// reading the file does; a line may be of any length.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_system.h"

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

  LineStatus nextLine(std::string_view& line);
  int errorNumber() const { return error_; }
  // Ends the intake at a read error: the bytes since the last terminator are dropped.
  void abandon();

 private:
  std::unique_ptr<ByteSource> source_;
  size_t blockSize_;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // first byte not yet delivered
  size_t end_ = 0;    // end of the bytes read
  size_t scan_ = 0;   // where the search for the next LF goes on
  bool eof_ = false;
  int error_ = 0;
};

}  // namespace kalvoro
