#include "platform/listing_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <vector>

#include "platform/windows/wide_text.h"
#include "support/temp_dir.h"

namespace kalvoro {
namespace {

using testing::TempDir;

// A second run in the same directory: the system refuses the create with the
// sharing violation and the first run's file stays as it is.
TEST(ListingFileTest, SecondCreateGetsSharingViolationAndLeavesTheFile) {
  TempDir dir;
  const std::string name = dir.file("kalv-elo.txt");
  ListingFile first;
  ASSERT_EQ(first.create(name), 0);
  ASSERT_EQ(first.write("first run"), 0);
  ListingFile second;
  EXPECT_EQ(second.create(name), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(first.write(" goes on"), 0);
  EXPECT_EQ(first.close(), 0);
  EXPECT_EQ(dir.read("kalv-elo.txt"), "first run goes on");
}

TEST(ListingFileTest, CreateTruncatesAndWritesBytesUnchanged) {
  TempDir dir;
  dir.write("kalv.txt", std::string(100, 'o'));
  ListingFile file;
  ASSERT_EQ(file.create(dir.file("kalv.txt")), 0);
  ASSERT_EQ(file.write("a\nb\r\n\x1a"), 0);
  ASSERT_EQ(file.close(), 0);
  EXPECT_EQ(dir.read("kalv.txt"), "a\nb\r\n\x1a");
}

// True when the system lets this process write a read-only file anyway:
// Wine run as root, whose read-only attribute is only the Unix permission.
bool readOnlyIsIgnored(const std::wstring& name) {
  HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

TEST(ListingFileTest, CreateErrorsAreTheSystemsCodes) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("dir.txt"));
  dir.write("readonly.txt", "old");
  std::wstring readonly = wideFromUtf8(dir.file("readonly.txt"));
  ASSERT_TRUE(::SetFileAttributesW(readonly.c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    std::string name;
    int err;
  };
  std::vector<Case> cases = {
      {dir.file("dir.txt"), ERROR_ACCESS_DENIED},
      {dir.file("nowhere\\kalv.txt"), ERROR_PATH_NOT_FOUND},
  };
  if (!readOnlyIsIgnored(readonly))
    cases.push_back({dir.file("readonly.txt"), ERROR_ACCESS_DENIED});
  for (const Case& c : cases) {
    ListingFile file;
    EXPECT_EQ(file.create(c.name), c.err) << c.name;
    EXPECT_FALSE(file.isOpen()) << c.name;
  }
  EXPECT_EQ(dir.read("readonly.txt"), "old");
  ::SetFileAttributesW(readonly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A full disk. Wine maps drive Z: to the Unix root, where /dev/full fails
// every write with "no space"; on Windows itself there is no such device.
TEST(ListingFileTest, FullDiskIsDiskFull) {
  ListingFile file;
  if (file.create("Z:\\dev\\full") != 0) GTEST_SKIP() << "no full device";
  EXPECT_EQ(file.write(std::string(65536, 'x')), ERROR_DISK_FULL);
}

TEST(ListingFileTest, RemoveFile) {
  TempDir dir;
  dir.write("gone.txt", "x");
  removeFile(dir.file("gone.txt"));
  EXPECT_FALSE(dir.exists("gone.txt"));
}

}  // namespace
}  // namespace kalvoro
