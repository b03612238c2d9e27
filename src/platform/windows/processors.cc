// The processors of the process's affinity mask (within its processor group).
#include <windows.h>

#include <bit>

#include "platform/threads.h"

namespace kalvoro {

unsigned processorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return unsigned(std::popcount(uint64_t(process)));
  return 1;
}

}  // namespace kalvoro
