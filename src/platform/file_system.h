// The file system as the run uses it: the file test of the game-file
// parameter, and the game file as a source of bytes. ByteSource is the seam
// that lets the line reader be tested (and fuzzed) on bytes delivered in any
// chunk sizes without a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

  // A source that can also be read at any place, by several threads at once
  // (a regular file), gives its size as it is now; one read only in order,
  // nothing.
  virtual std::optional<uint64_t> size() const { return std::nullopt; }
  // Reads up to n bytes at `offset`, as read does, for a source with a size.
  // `number` is the read's place, from 1, among the reads of the file as
  // reading it from its start in order makes them: the fault seam fails the
  // read of its count by that number, whichever thread makes it first.
  // A source without a size is never read at a place: it has nothing there.
  virtual long readAt(uint64_t /*offset*/, char* /*buf*/, size_t /*n*/, uint64_t /*number*/) const {
    return 0;
  }
};

struct OpenResult {
  std::unique_ptr<ByteSource> source;  // null when the open failed
  int err = 0;                         // the system's error of the failed open
};

// Opens an existing file for reading only; others may go on reading and
// writing it.
OpenResult openForReading(const std::string& name);

}  // namespace kalvoro
