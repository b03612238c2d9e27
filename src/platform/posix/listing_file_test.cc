#include "platform/listing_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kalvoro {
namespace {

// Created, written and closed: its bytes. A close of a file never opened or
// already closed changes nothing and fails nothing.
TEST(ListingFileTest, AClosedFileClosesAgainWithoutFailing) {
  testing::TempDir dir;
  ListingFile file;
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.close(), 0);
  ASSERT_EQ(file.create(dir.file("kalv-elo.txt")), 0);
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(file.write("row"), 0);
  EXPECT_EQ(file.close(), 0);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.close(), 0);
  EXPECT_EQ(testing::readFile(dir.file("kalv-elo.txt")), "row");
}

}  // namespace
}  // namespace kalvoro
