// ScriptedSource: a ByteSource for the intake tests. It serves a byte string
// in chunks of the sizes given (used in turn, again and again), and can fail
// with an errno a number of times once a given offset is reached, so tests
// can split terminators across reads and break a read in the middle.
#pragma once

#include <algorithm>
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

}  // namespace kalvoro::testing
