/*
 * Feeds osErrorCode the system's own constants, which also checks the numbers that function spells
 * out itself.
 */
#include "platform/os_error.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace kalvoro {
namespace {

TEST(OsErrorTest, SystemCodesAsTheyAreExceptAccessDeniedVariants) {
  struct Case {
    int err;
    int code;
  };
  const Case cases[] = {
      {ERROR_ALREADY_EXISTS, 5},     {ERROR_PRIVILEGE_NOT_HELD, 5}, {ERROR_ACCESS_DENIED, 5},
      {ERROR_FILE_NOT_FOUND, 2},     {ERROR_PATH_NOT_FOUND, 3},     {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_SHARING_VIOLATION, 32}, {ERROR_LOCK_VIOLATION, 33},    {ERROR_FILE_EXISTS, 80},
      {ERROR_DISK_FULL, 112},        {ERROR_INVALID_NAME, 123},     {ERROR_HANDLE_DISK_FULL, 39},
  };
  for (const Case& c : cases) {
    // The same code is expected for these three operations, since the result must not depend on
    // what was being done to the file.
    for (FileOp op : {FileOp::Open, FileOp::Create, FileOp::Other})
      EXPECT_EQ(osErrorCode(c.err, op), c.code) << c.err;
  }
}

}  // namespace
}  // namespace kalvoro
