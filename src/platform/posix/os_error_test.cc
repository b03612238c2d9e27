/*
 * Checks the errno translation row by row from a table, including errors without a code of their
 * own, which fall to 31.
 */
#include "platform/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kalvoro {
namespace {

TEST(OsErrorTest, MapsErrnoToConsoleCodes) {
  struct Case {
    int err;
    FileOp op;
    int code;
  };
  // ENOENT appears twice because the operation decides its code: 2 for Open, a missing file, but 3
  // for Create, a missing directory.
  const Case cases[] = {
      {EACCES, FileOp::Create, 5}, {EPERM, FileOp::Create, 5},        {EROFS, FileOp::Create, 5},
      {EISDIR, FileOp::Create, 5}, {EEXIST, FileOp::Create, 5},       {ENOENT, FileOp::Open, 2},
      {ENOENT, FileOp::Create, 3}, {ENOTDIR, FileOp::Open, 3},        {EBUSY, FileOp::Create, 32},
      {ETXTBSY, FileOp::Open, 32}, {EWOULDBLOCK, FileOp::Create, 32}, {EMFILE, FileOp::Open, 4},
      {ENFILE, FileOp::Open, 4},   {ENOSPC, FileOp::Other, 112},      {EDQUOT, FileOp::Other, 112},
      {EIO, FileOp::Other, 31},    {EINVAL, FileOp::Create, 31},
  };
  for (const Case& c : cases) EXPECT_EQ(osErrorCode(c.err, c.op), c.code) << c.err;
}

}  // namespace
}  // namespace kalvoro
