// The Windows file test and game-file source, on real files whose
// attributes are set through the system.
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/listing_file.h"
#include "platform/windows/wide_text.h"
#include "support/in_directory.h"
#include "support/temp_dir.h"

namespace kalvoro {
namespace {

using testing::InDirectory;
using testing::TempDir;

// plain.pgn, hidden.pgn, system.pgn, a directory dir.pgn, and hidden2.txt,
// the only .txt file.
class FileTestFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"plain.pgn", "hidden.pgn", "system.pgn", "hidden2.txt"})
      dir_.write(name, "x");
    std::filesystem::create_directory(dir_.file("dir.pgn"));
    setAttributes("hidden.pgn", FILE_ATTRIBUTE_HIDDEN);
    setAttributes("hidden2.txt", FILE_ATTRIBUTE_HIDDEN);
    setAttributes("system.pgn", FILE_ATTRIBUTE_SYSTEM);
  }
  void setAttributes(const char* name, DWORD attributes) {
    std::wstring wide = wideFromUtf8(dir_.file(name));
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), attributes)) << name;
    // The system may add the archive attribute.
    ASSERT_EQ(::GetFileAttributesW(wide.c_str()) & attributes, attributes) << name;
  }
  TempDir dir_;
};

TEST_F(FileTestFixture, PassesOnlyForAFileThatIsNeitherHiddenNorSystem) {
  struct Case {
    std::string name;
    bool passes;
  };
  const Case cases[] = {
      {"plain.pgn", true},
      {"PLAIN.PGN", true},  // names compare without case
      {"hidden.pgn", false},
      {"system.pgn", false},
      {"dir.pgn", false},
      {"missing.pgn", false},
      {"", false},
      {"p?ain.pgn", true},
      {"?lain.pgn", true},
      {"pl?n.pgn", false},  // "?" is one character
      {"h?dden.pgn", false},
      {"*.pgn", true},  // plain.pgn among the refused ones
      {"s*", false},
      {"d*", false},
      {"*.txt", false},
      {"*", true},
      {"dir.pgn\\..\\plain.pgn", true},
      {"plain.pgn\\", false},
      {std::string("plain.pgn\0x", 11), false},
      // Reserved device names are no files, whatever the search reports.
      {"CON", false},
      {"nul", false},
      {"COM1", false},
      {"dir.pgn\\LPT1", false},
  };
  InDirectory in(dir_.path());
  for (const Case& c : cases) EXPECT_EQ(fileTestPasses(c.name), c.passes) << c.name;
  // Absolute names, with either slash.
  std::string absolute = dir_.path();
  EXPECT_TRUE(fileTestPasses(absolute + "\\plain.pgn"));
  EXPECT_TRUE(fileTestPasses(absolute + "/pl*"));
  EXPECT_FALSE(fileTestPasses(absolute + "\\hidden.pgn"));
}

TEST(FileSystemTest, ReadsAFileThatAListingHoldsOpen) {
  TempDir dir;
  ListingFile writer;
  ASSERT_EQ(writer.create(dir.file("shared.txt")), 0);
  ASSERT_EQ(writer.write("first\r\nsecond"), 0);
  OpenResult opened = openForReading(dir.file("shared.txt"));
  ASSERT_TRUE(opened.source) << opened.err;
  char buf[64];
  EXPECT_EQ(opened.source->read(buf, sizeof buf), 13);
  EXPECT_EQ(std::string(buf, 13), "first\r\nsecond");
  EXPECT_EQ(opened.source->read(buf, sizeof buf), 0);
}

TEST(FileSystemTest, OpenErrorsAreTheSystemsCodes) {
  TempDir dir;
  dir.write("real.pgn", "x");
  struct Case {
    std::string name;
    int err;
  };
  const Case cases[] = {
      {dir.file("missing.pgn"), ERROR_FILE_NOT_FOUND},
      {dir.file("nowhere\\x.pgn"), ERROR_PATH_NOT_FOUND},
      {dir.file("*.pgn"), ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    OpenResult opened = openForReading(c.name);
    EXPECT_FALSE(opened.source) << c.name;
    EXPECT_EQ(opened.err, c.err) << c.name;
  }
}

}  // namespace
}  // namespace kalvoro
