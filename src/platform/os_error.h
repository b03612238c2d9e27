// Operating-system codes in failure messages are the numbers a Windows console
// program reports ("(DOS Error 5)"), so that messages read the same on every
// platform. This maps the system's own error numbers to them: on Windows they
// are those numbers (access-denied variants folded into 5), on POSIX errno is
// translated.
#pragma once

namespace kalvoro {

enum class FileOp {
  Open,    // opening an existing file
  Create,  // creating or truncating a file
  Other,   // reading, writing, closing
};

// access denied 5, file not found 2, path not found 3, sharing violation 32,
// too many open files 4, disk full 112; POSIX: anything else 31.
int osErrorCode(int err, FileOp op);

}  // namespace kalvoro
