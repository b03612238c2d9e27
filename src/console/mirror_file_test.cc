#include "console/mirror_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/in_directory.h"
#include "support/temp_dir.h"

namespace kalvoro {
namespace {

// A mirror that is not open (none created, or closed) takes bytes without
// writing them anywhere and reports no error: the console-only run after a
// listing's Default goes on through it.
TEST(MirrorFileTest, AMirrorNotOpenTakesNothingAndFailsNothing) {
  MirrorFile mirror;
  EXPECT_FALSE(mirror.isOpen());
  EXPECT_EQ(mirror.append(std::string(100000, 'x')), 0);
  EXPECT_EQ(mirror.flush(), 0);
  EXPECT_EQ(mirror.close(), 0);
}

// Created, written and closed: the bytes and the end mark; closed again,
// nothing more.
TEST(MirrorFileTest, ClosingEndsTheFileWithTheEndMark) {
  testing::TempDir dir;
  testing::InDirectory in(dir.path());
  MirrorFile mirror;
  ASSERT_EQ(mirror.create("kalv-elo.txt"), 0);
  EXPECT_TRUE(mirror.isOpen());
  EXPECT_EQ(mirror.append("row\r\n"), 0);
  EXPECT_EQ(mirror.close(), 0);
  EXPECT_FALSE(mirror.isOpen());
  EXPECT_EQ(mirror.append("late"), 0);
  EXPECT_EQ(mirror.close(), 0);
  EXPECT_EQ(testing::readFile(dir.file("kalv-elo.txt")), "row\r\n\x1a");
}

}  // namespace
}  // namespace kalvoro
