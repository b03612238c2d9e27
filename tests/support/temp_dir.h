// TempDir: a fresh temporary directory for one test, removed with everything
// in it when the test ends. End-to-end runs use it as their current
// directory, since the program writes its listings there.
#pragma once

#include <string>
#include <string_view>

namespace kalvoro::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::string path_;
};

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
// LF line ends to CR LF (a CR LF already there stays as it is).
std::string toCrlf(std::string_view text);
// A bundled or shared input file: path relative to the source tree's root.
std::string sourcePath(std::string_view relative);

}  // namespace kalvoro::testing
