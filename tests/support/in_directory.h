// InDirectory: makes a directory the current one for its lifetime, for tests
// of code that creates files in the current directory (the listings).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace kalvoro::testing {

class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    EXPECT_FALSE(ec) << ec.message();
  }
  ~InDirectory() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    EXPECT_FALSE(ec) << ec.message();
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace kalvoro::testing
