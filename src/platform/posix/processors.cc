// The processors of the process's affinity mask (Linux); elsewhere the
// processors online.
#include <sched.h>
#include <unistd.h>

#include "platform/threads.h"

namespace kalvoro {

unsigned processorCount() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // Reading the mask of the calling thread itself does not fail; a mask
  // that cannot be read would count as one processor.
  const long count =
      sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;  // GCOVR_EXCL_BR_LINE
#else
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
#endif
  return count > 1 ? unsigned(count) : 1;
}

}  // namespace kalvoro
