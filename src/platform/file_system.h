// The file system as the run uses it: the file test of the game-file
// parameter, and the game file as a source of bytes. ByteSource is the seam
// that lets the line reader be tested (and fuzzed) on bytes delivered in any
// chunk sizes without a file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kalvoro {

// The file test of the game-file parameter: true when `name` (native,
// UTF-8; see utf8FromCp437) matches at least one directory entry that is
// neither a directory nor hidden nor a system file. The wildcards "*" and "?"
// match as the system's directory search matches them; a name without a
// directory part refers to the current directory. POSIX: a regular file after
// following a symbolic link, hidden meaning a name that begins with ".",
// wildcards in the last component only. Windows: the directory search itself.
bool fileTestPasses(const std::string& name);

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to n bytes into buf: the count read, 0 at the end, or minus the
  // system's error number.
  virtual long read(char* buf, size_t n) = 0;
};

struct OpenResult {
  std::unique_ptr<ByteSource> source;  // null when the open failed
  int err = 0;                         // the system's error of the failed open
};

// Opens an existing file for reading only; others may go on reading and
// writing it.
OpenResult openForReading(const std::string& name);

}  // namespace kalvoro
