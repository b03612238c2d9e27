// MirrorFile: the one open listing file that receives a copy of the console
// output. The file is a ListingFile (platform/listing_file.h): others may
// read it meanwhile, and a second run in the same directory is refused
// instead of interleaving rows. Closing appends the end mark 0x1A. Writes
// are buffered and every write and the close are checked.
#pragma once

#include <string>
#include <string_view>

#include "platform/listing_file.h"

namespace kalvoro {

class MirrorFile {
 public:
  MirrorFile() = default;
  ~MirrorFile();  // closes with the end mark, ignoring errors
  MirrorFile(const MirrorFile&) = delete;
  MirrorFile& operator=(const MirrorFile&) = delete;

  // Creates or truncates the file. Returns 0, or the system's error.
  int create(const std::string& name);
  bool isOpen() const { return file_.isOpen(); }
  const std::string& name() const { return name_; }

  // Appends bytes. Returns 0, or the error of the first failed write.
  int append(std::string_view bytes);
  // Whether appending `size` more bytes only buffers them: no write, so no
  // error, can come of it.
  bool buffersWhole(size_t size) const;
  // Writes what is buffered. Returns 0 or the error.
  int flush();
  // Appends the end mark and closes. Returns 0 or the error of the first failure.
  int close();
  // Closes without the end mark and removes the file (an incomplete listing).
  void discard();

 private:
  ListingFile file_;
  std::string name_;
  std::string buffer_;
};

}  // namespace kalvoro
