// The file system as the run uses it: the file test of the game-file
// parameter, and the game file as a source of bytes. ByteSource is the seam
// that lets the line reader be tested (and fuzzed) on bytes delivered in any
// chunk sizes without a file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace kalvoro {

// True when `name` (native, UTF-8) names at least one regular file, after
// following a symbolic link, whose name does not begin with ".". The
// wildcards "*" and "?" match in the last component only; a name without a
// directory part refers to the current directory.
bool fileTestPasses(const std::string& name);

// True when `pattern` (a last name component with "*" and "?") matches `name`.
bool wildcardMatch(std::string_view pattern, std::string_view name);

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to n bytes into buf: the count read, 0 at the end, or -errno.
  virtual long read(char* buf, size_t n) = 0;
};

struct OpenResult {
  std::unique_ptr<ByteSource> source;  // null when the open failed
  int err = 0;                         // errno of the failed open
};

// Opens an existing file for reading only; others may go on reading and
// writing it.
OpenResult openForReading(const std::string& name);

}  // namespace kalvoro
