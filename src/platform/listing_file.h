// ListingFile: a file created or truncated for writing while others may only
// read it, the sink under the mirror file (console/mirror_file.h). A second
// run that tries to create the same file while this one has it open is
// refused with the system's sharing violation instead of interleaving rows,
// and a file it finds in use is left untouched. Errors are the system's own
// numbers (errno, GetLastError); osErrorCode (os_error.h) turns them into the
// codes the failure messages show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvoro {

class ListingFile {
 public:
  ListingFile() = default;
  ~ListingFile();  // closes, ignoring errors
  ListingFile(const ListingFile&) = delete;
  ListingFile& operator=(const ListingFile&) = delete;

  // Creates or truncates `name` (native, UTF-8). Returns 0 or the error.
  int create(const std::string& name);
  bool isOpen() const { return handle_ != kClosed; }
  // Writes all of `bytes`. Returns 0 or the error of the first failed write.
  int write(std::string_view bytes);
  // Closes the file. Returns 0 or the error.
  int close();

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;  // the system's descriptor or handle
};

// Removes the file `name` (native, UTF-8), ignoring errors.
void removeFile(const std::string& name);

}  // namespace kalvoro
