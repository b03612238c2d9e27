#include "platform/os_error.h"

#include <cerrno>

namespace kalvoro {

int osErrorCode(int err, FileOp op) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
      return 5;  // access denied
    case ENOENT:
      return op == FileOp::Create ? 3 : 2;  // a missing directory, or a missing file
    case ENOTDIR:
      return 3;  // path not found
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:  // the lock of another run
      return 32;       // sharing violation
    case EMFILE:
    case ENFILE:
      return 4;  // too many open files
    case ENOSPC:
    case EDQUOT:
      return 112;  // disk full
    default:
      return 31;  // general failure
  }
}

}  // namespace kalvoro
