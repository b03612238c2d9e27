#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace kalvoro {
namespace {

using testing::TempDir;

TEST(FileSystemTest, FileTest) {
  TempDir dir;
  dir.write("games.pgn", "x");
  dir.write(".hidden.pgn", "x");
  ASSERT_EQ(::mkdir(dir.file("folder.pgn").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("games.pgn", dir.file("link.pgn").c_str()), 0);
  ASSERT_EQ(::symlink("folder.pgn", dir.file("dirlink").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
  struct Case {
    std::string name;
    bool passes;
  };
  const std::string d = dir.path() + "/";
  // "*.pgn" passes although folder.pgn matches it too, while "fold*" fails because its only match
  // is a directory. ".h*" shows that spelling out the dot does not reveal a hidden file.
  const Case cases[] = {
      {d + "games.pgn", true},
      {d + "link.pgn", true},
      {d + "*.pgn", true},
      {d + "g?mes.pgn", true},
      {d + "missing.pgn", false},
      {d + ".hidden.pgn", false},
      {d + ".h*", false},
      {d + "folder.pgn", false},
      {d + "dirlink", false},
      {d + "pipe", false},
      {d + "*.txt", false},
      {"", false},
      {d, false},
      {d + "fold*", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fileTestPasses(c.name), c.passes) << c.name;
}

// A wildcard search leaves no directory open behind it, found or not.
TEST(FileSystemTest, AWildcardSearchClosesWhatItOpens) {
  TempDir dir;
  dir.write("games.pgn", "x");
  auto openFiles = [] {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      (void)entry;
      ++count;
    }
    return count;
  };
  const size_t before = openFiles();
  for (int i = 0; i < 50; ++i) {
    EXPECT_TRUE(fileTestPasses(dir.file("*.pgn")));
    EXPECT_FALSE(fileTestPasses(dir.file("*.txt")));
  }
  EXPECT_EQ(openFiles(), before);
}

TEST(FileSystemTest, NameWithoutDirectoryIsInCurrentDirectory) {
  TempDir dir;
  dir.write("here.pgn", "x");
  char old[4096];
  ASSERT_TRUE(::getcwd(old, sizeof old));
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  // EXPECT rather than ASSERT, so a failed check still reaches the chdir back.
  EXPECT_TRUE(fileTestPasses("here.pgn"));
  EXPECT_TRUE(fileTestPasses("h*"));
  EXPECT_FALSE(fileTestPasses("there.pgn"));
  ASSERT_EQ(::chdir(old), 0);
}

TEST(FileSystemTest, OpenForReading) {
  TempDir dir;
  dir.write("a.pgn", "abc");
  OpenResult ok = openForReading(dir.file("a.pgn"));
  ASSERT_TRUE(ok.source);
  char buf[8];
  EXPECT_EQ(ok.source->read(buf, sizeof buf), 3);
  EXPECT_EQ(ok.source->read(buf, sizeof buf), 0);
  // The pattern would match a.pgn, but opening takes it as a literal name, hence ENOENT.
  OpenResult missing = openForReading(dir.file("*.pgn"));
  EXPECT_FALSE(missing.source);
  EXPECT_EQ(missing.err, ENOENT);
}

// A regular file can be read at places, so it has a size: the size it has
// now, which a file that grows or shrinks while it is read changes (the
// split intake reads by it, and by it ends a file cut short).
TEST(FileSystemTest, ARegularFileHasItsSizeAsItIsNowAndIsReadAtAPlace) {
  TempDir dir;
  dir.write("a.pgn", "abcdef");
  OpenResult ok = openForReading(dir.file("a.pgn"));
  ASSERT_TRUE(ok.source);
  EXPECT_EQ(ok.source->size(), std::optional<uint64_t>(6));
  char buf[8];
  ASSERT_EQ(ok.source->readAt(2, buf, 3, 1), 3);
  EXPECT_EQ(std::string(buf, 3), "cde");
  EXPECT_EQ(ok.source->readAt(6, buf, 3, 2), 0);
  dir.write("a.pgn", "ab");
  EXPECT_EQ(ok.source->size(), std::optional<uint64_t>(2));
}

}  // namespace
}  // namespace kalvoro
