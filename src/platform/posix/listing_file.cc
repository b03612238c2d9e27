// The POSIX listing file: opened without truncation, locked with an exclusive
// advisory lock that another run's attempt fails on at once (EWOULDBLOCK,
// reported as the sharing violation), and only then truncated. A listing
// that is a device (a link to /dev/null, say) is neither locked nor
// truncated: a lock on a device is shared by every process of the machine,
// so any other process's lock would fail the run for nothing, and a device
// is no file another run could spoil (Windows never refuses its NUL either).
#include "platform/listing_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_injection.h"

namespace kalvoro {

ListingFile::~ListingFile() { close(); }

int ListingFile::create(const std::string& name) {
  close();
  // Open without truncating, lock, then truncate: a run that finds the file
  // locked by another run must leave that run's listing alone.
  if (int err = injectedFault(SystemCall::Create)) return err;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return errno;
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  const bool regular = known && S_ISREG(st.st_mode);
  const bool device = known && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
  if (!device) {
    int err = injectedFault(SystemCall::Lock);
    if (err != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (err == 0) err = errno;
      ::close(fd);
      return err;
    }
  }
  if (regular) {
    int err = injectedFault(SystemCall::Truncate);
    if (err != 0 || ::ftruncate(fd, 0) != 0) {
      if (err == 0) err = errno;
      ::close(fd);
      return err;
    }
  }
  handle_ = fd;
  return 0;
}

int ListingFile::write(std::string_view bytes) {
  const int fd = int(handle_);
  while (!bytes.empty()) {
    if (int err = injectedFault(SystemCall::Write)) return err;
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes.remove_prefix(size_t(n));
  }
  return 0;
}

int ListingFile::close() {
  if (handle_ == kClosed) return 0;
  // An injected failure closes all the same, as a failed close does.
  int injected = injectedFault(SystemCall::Close);
  int err = ::close(int(handle_)) == 0 ? injected : errno;
  handle_ = kClosed;
  return err;
}

void removeFile(const std::string& name) {
  if (injectedFault(SystemCall::Remove) != 0) return;
  ::unlink(name.c_str());
}

}  // namespace kalvoro
