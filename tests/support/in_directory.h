// InDirectory: makes a directory the current one for its lifetime, for tests
// of code that creates files in the current directory (the listings).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kalvoro::testing {

class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    char buf[4096];
    old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(::chdir(dir.c_str()), 0);
  }
  ~InDirectory() { EXPECT_EQ(::chdir(old_.c_str()), 0); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string old_;
};

}  // namespace kalvoro::testing
