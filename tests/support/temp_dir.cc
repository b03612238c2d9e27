/*
 * Gives a test its own directory, made on construction and removed with its contents on
 * destruction, along with helpers for files and text. File contents pass through binary streams in
 * both directions, so line endings arrive exactly as given.
 */
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kalvoro::testing {

TempDir::TempDir() {
  // A fresh name made here, not by mkdtemp, so that the Windows tests have it
  // too; create_directory fails on a name that is taken.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 draw(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        base / ("kalvoro-test-" + std::to_string(draw() % 1000000000));
    std::error_code ec;
    // A taken name returns false, and the loop draws another. Creation itself is the test, so two
    // processes drawing the same name cannot both get it.
    if (std::filesystem::create_directory(candidate, ec)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("no temporary directory");
}

TempDir::~TempDir() {
  // Collects the errors of the calls below, which are ignored: cleaning up is best effort.
  std::error_code ec;
  // Tests may leave read-only entries behind; make them writable first.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  // The iterator does not visit the directory itself, and removing its entries needs write
  // permission on it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string TempDir::read(std::string_view name) const { return readFile(file(name)); }

// Looks at the entry itself without following links, so a dangling symbolic link counts as
// existing.
bool TempDir::exists(std::string_view name) const {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(file(name), ec));
}

// A file that cannot be opened gives an empty string, just as an empty file does; TempDir::exists
// tells them apart.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string toCrlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // A line feed already preceded by CR is left alone: "a\nb\r\n" becomes "a\r\nb\r\n", and
    // converting twice changes nothing more.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string sourcePath(std::string_view relative) {
  return std::string(KALVORO_SOURCE_DIR) + "/" + std::string(relative);
}

}  // namespace kalvoro::testing
