// ScriptedSource: a ByteSource for the intake tests. It serves a byte string
// in chunks of the sizes given (used in turn, again and again), and can fail
// with an errno a number of times once a given offset is reached, so tests
// can split terminators across reads and break a read in the middle.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kalvoro::testing {

class ScriptedSource : public ByteSource {
 public:
  explicit ScriptedSource(std::string bytes, std::vector<size_t> chunks = {})
      : bytes_(std::move(bytes)), chunks_(std::move(chunks)) {}

  // The reads that reach `offset` fail `times` times with -err.
  ScriptedSource& failAt(size_t offset, int err, int times = 1) {
    failOffset_ = offset;
    failErr_ = err;
    failTimes_ = times;
    return *this;
  }

  long read(char* buf, size_t n) override {
    if (failTimes_ > 0 && pos_ >= failOffset_) {
      --failTimes_;
      return -failErr_;
    }
    size_t limit = chunks_.empty() ? n : std::min(n, chunks_[next_++ % chunks_.size()]);
    if (failTimes_ > 0) limit = std::min(limit, failOffset_ - pos_);
    size_t count = std::min(limit, bytes_.size() - pos_);
    std::copy_n(bytes_.data() + pos_, count, buf);
    pos_ += count;
    return static_cast<long>(count);
  }

 private:
  std::string bytes_;
  std::vector<size_t> chunks_;
  size_t next_ = 0;
  size_t pos_ = 0;
  size_t failOffset_ = 0;
  int failErr_ = 0;
  int failTimes_ = 0;
};

// PlacedSource: a file's bytes, read in order or at places (as a regular
// file is), from several threads at once; the reads at `offset` fail
// `times` times with -err, whether in order or at a place, and until then
// a read from before it stops there.
class PlacedSource : public ByteSource {
 public:
  explicit PlacedSource(std::string bytes) : bytes_(std::move(bytes)) {}

  PlacedSource& failAt(size_t offset, int err, int times = 1) {
    std::lock_guard lock(mutex_);
    failOffset_ = offset;
    failErr_ = err;
    failTimes_ = times;
    return *this;
  }

  long read(char* buf, size_t n) override {
    long got = readAt(pos_, buf, n, 0);
    if (got > 0) pos_ += size_t(got);
    return got;
  }
  std::optional<uint64_t> size() const override { return bytes_.size(); }
  long readAt(uint64_t offset, char* buf, size_t n, uint64_t) const override {
    std::lock_guard lock(mutex_);
    if (failTimes_ > 0 && offset == failOffset_) {
      --failTimes_;
      return -failErr_;
    }
    size_t limit =
        failTimes_ > 0 && offset < failOffset_ ? std::min<size_t>(n, failOffset_ - offset) : n;
    size_t count = offset >= bytes_.size() ? 0 : std::min<size_t>(limit, bytes_.size() - offset);
    std::copy_n(bytes_.data() + offset, count, buf);
    return static_cast<long>(count);
  }

 private:
  const std::string bytes_;
  size_t pos_ = 0;  // the reader in order's
  mutable std::mutex mutex_;
  size_t failOffset_ = 0;
  int failErr_ = 0;
  mutable int failTimes_ = 0;
};

}  // namespace kalvoro::testing
