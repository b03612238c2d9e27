#include "console/mirror_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kalvoro {

namespace {

constexpr size_t kFlushSize = 1 << 16;
constexpr char kEndMark = 0x1A;

}  // namespace

MirrorFile::~MirrorFile() { close(); }

int MirrorFile::create(const std::string& name) {
  // Open without truncating, lock, then truncate: a run that finds the file
  // locked by another run must leave that run's listing alone.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return errno;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  fd_ = fd;
  name_ = name;
  buffer_.clear();
  return 0;
}

int MirrorFile::append(std::string_view bytes) {
  if (fd_ < 0) return 0;
  buffer_.append(bytes);
  return buffer_.size() >= kFlushSize ? flush() : 0;
}

int MirrorFile::flush() {
  if (fd_ < 0) return 0;
  size_t done = 0;
  int err = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    done += size_t(n);
  }
  buffer_.clear();
  return err;
}

int MirrorFile::close() {
  if (fd_ < 0) return 0;
  buffer_.push_back(kEndMark);
  int err = flush();
  if (::close(fd_) != 0 && err == 0) err = errno;
  fd_ = -1;
  return err;
}

void MirrorFile::discard() {
  if (fd_ >= 0) {
    buffer_.clear();
    ::close(fd_);
    fd_ = -1;
  }
  if (!name_.empty()) ::unlink(name_.c_str());
}

}  // namespace kalvoro
