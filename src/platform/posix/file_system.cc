/*
 * Tests whether a name or wildcard pattern finds a regular file, and opens a file as a byte source
 * that owns its descriptor. Opening takes the name literally, so a pattern that passes the test is
 * not expanded there. Reads return a byte count, 0 at the end, or the negated errno, so one number
 * carries both outcomes.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_injection.h"
#include "platform/wildcard_match.h"

namespace kalvoro {

namespace {

// stat follows links, so a link counts as what it points to.
bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class FdByteSource : public ByteSource {
 public:
  explicit FdByteSource(int fd) : fd_(fd) {}
  ~FdByteSource() override { ::close(fd_); }
  long read(char* buf, size_t n) override {
    if (int err = injectedFault(SystemCall::Read)) return -long(err);
    // A signal that interrupts the call before any byte arrives is no failure: the read is
    // repeated.
    for (;;) {
      ssize_t got = ::read(fd_, buf, n);
      if (got >= 0) return long(got);
      if (errno != EINTR) return -long(errno);
    }
  }
  std::optional<uint64_t> size() const override {
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return uint64_t(st.st_size);
  }
  // pread leaves the descriptor's own position alone, so these calls do not disturb read().
  long readAt(uint64_t offset, char* buf, size_t n, uint64_t number) const override {
    if (int err = injectedFault(SystemCall::Read, number)) return -long(err);
    for (;;) {
      ssize_t got = ::pread(fd_, buf, n, off_t(offset));
      if (got >= 0) return long(got);
      if (errno != EINTR) return -long(errno);
    }
  }

 private:
  int fd_;
};

}  // namespace

bool fileTestPasses(const std::string& name) {
  size_t slash = name.rfind('/');
  // The slash stays with the directory: "a/b*.pgn" splits into "a/" and "b*.pgn", so dir + entry
  // below is a usable path.
  std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty() || base[0] == '.') return false;
  if (base.find_first_of("*?") == std::string::npos) return isRegularFile(name);

  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    if (entry.empty() || entry[0] == '.') continue;
    if (wildcardMatch(base, entry) && isRegularFile(dir + std::string(entry))) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

OpenResult openForReading(const std::string& name) {
  if (int err = injectedFault(SystemCall::Open)) return {nullptr, err};
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {nullptr, errno};
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return {std::make_unique<FdByteSource>(fd), 0};
}

}  // namespace kalvoro
