#include <gtest/gtest.h>
#include <sched.h>

#include "platform/threads.h"

namespace kalvoro {
namespace {

#if defined(__linux__)
// The processors counted are those the process may run on: held to one,
// then to two of its own, the count follows (taskset does the same).
TEST(ProcessorsTest, TheAffinityMaskIsCounted) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(processorCount(), unsigned(CPU_COUNT(&all)));
  cpu_set_t held;
  CPU_ZERO(&held);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &all)) continue;
    CPU_SET(cpu, &held);
    ++taken;
    ASSERT_EQ(sched_setaffinity(0, sizeof held, &held), 0);
    EXPECT_EQ(processorCount(), unsigned(taken));
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}
#endif

}  // namespace
}  // namespace kalvoro
