// Windows error numbers are the codes the failure messages show, as
// GetLastError gives them, except that "already exists" (183) and "privilege
// not held" (1314) read as access denied (5).
#include "platform/os_error.h"

namespace kalvoro {

int osErrorCode(int err, FileOp) {
  constexpr int kAlreadyExists = 183;
  constexpr int kPrivilegeNotHeld = 1314;
  constexpr int kAccessDenied = 5;
  return err == kAlreadyExists || err == kPrivilegeNotHeld ? kAccessDenied : err;
}

}  // namespace kalvoro
