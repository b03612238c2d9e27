// Ending a test's forked child. A child forked from a test process must end
// with _exit: exit would run the parent's atexit handlers and destructors a
// second time. _exit also skips the write of gcov's counters, so a build
// with coverage would lose everything the child ran; endChild writes them
// first where the build has them (gcov's dump is then defined), and is
// plain _exit elsewhere.
#pragma once

#include <unistd.h>

extern "C" void __gcov_dump(void) __attribute__((weak));

namespace kalvoro::testing {

[[noreturn]] inline void endChild(int status) {
  if (__gcov_dump) __gcov_dump();
  ::_exit(status);
}

}  // namespace kalvoro::testing
