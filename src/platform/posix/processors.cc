// The processors of the process's affinity mask; where the mask cannot be
// read (a system without it), the processors online.
#include <sched.h>
#include <unistd.h>

#include "platform/threads.h"

namespace kalvoro {

unsigned processorCount() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return unsigned(count);
  }
#endif
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? unsigned(online) : 1;
}

}  // namespace kalvoro
