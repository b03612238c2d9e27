#include "platform/threads.h"

#include <gtest/gtest.h>

#include <stdexcept>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "support/child_exit.h"
#endif

namespace kalvoro {
namespace {

// A task's result, and what its work threw, whether it ran on a thread of
// its own or on the caller's.
TEST(ThreadsTest, ATaskGivesItsResultOrItsFailure) {
  for (bool worthAThread : {true, false}) {
    Task<int> sum([] { return 2 + 3; }, worthAThread);
    EXPECT_TRUE(sum.valid());
    EXPECT_EQ(sum.get(), 5);
    EXPECT_FALSE(sum.valid());
    Task<int> failing([]() -> int { throw std::runtime_error("no"); }, worthAThread);
    EXPECT_THROW(failing.get(), std::runtime_error);
  }
}

#if defined(__linux__)
// A thread the system cannot start (no room left for its stack): false,
// with the work not run, and a task then runs its work on the caller's
// thread. In a child process, whose address space is held to what it uses;
// threads are started and kept waiting until one cannot start, the
// stacks that the system keeps for reuse being taken first.
TEST(ThreadsTest, AThreadThatCannotStartLeavesTheWorkToTheCaller) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    const rlimit before = limit;
    limit.rlim_cur = pages * size_t(::sysconf(_SC_PAGESIZE)) + (size_t(1) << 20);
    std::promise<void> go;
    std::shared_future<void> gone = go.get_future().share();
    std::vector<std::thread> waiting(1000);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) testing::endChild(10);
    std::atomic<bool> ran{false};
    size_t started = 0;
    bool refused = false;
    int fault = 0;
    for (; started < waiting.size(); ++started) {
      if (!startThread(waiting[started], [&ran, gone] {
            gone.wait();
            ran = true;
          })) {
        refused = true;
        if (waiting[started].joinable()) fault = 14;  // refused, yet a thread
        break;
      }
      if (!waiting[started].joinable()) fault = 13;  // started, yet no thread
    }
    Task<int> task([] { return 7; });
    const int result = task.get();
    go.set_value();
    for (std::thread& t : waiting) {
      if (t.joinable()) t.join();
    }
    ::setrlimit(RLIMIT_AS, &before);  // room for the coverage counters' write
    if (fault == 0 && result != 7) fault = 12;
    if (fault == 0 && ran != (started > 0)) fault = 15;
    // 20: the system started every thread (an emulator answers for the
    // address space itself): there was nothing to fall back from.
    testing::endChild(fault != 0 ? fault : refused ? 0 : 20);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 20) GTEST_SKIP() << "no thread was refused under the address limit";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
}  // namespace kalvoro
