#include "platform/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/fault_injection.h"

namespace kalvoro {
namespace {

// A job's own number, worked on for a while that varies from job to job,
// and the thread that did it.
struct Done {
  int job;
  std::thread::id by;
};

Done slowly(int job) {
  std::this_thread::sleep_for(std::chrono::microseconds((job * 7919) % 300));
  return {job, std::this_thread::get_id()};
}

// Puts `jobs` jobs, taking a result whenever the work is full, and the rest
// at the end: the results in put order, whatever the threads and depth.
std::vector<Done> runAll(OrderedWork<int, Done>& work, int jobs) {
  std::vector<Done> results;
  for (int job = 0; job < jobs; ++job) {
    if (work.full()) results.push_back(work.take());
    work.put(job);
  }
  while (!work.empty()) results.push_back(work.take());
  return results;
}

TEST(OrderedWorkTest, ResultsComeInTheOrderTheJobsWerePut) {
  for (unsigned threads : {0u, 1u, 3u, 8u}) {
    for (size_t depth : {1u, 2u, 5u, 16u}) {
      OrderedWork<int, Done> work(slowly, threads, depth);
      std::vector<Done> results = runAll(work, 200);
      ASSERT_EQ(results.size(), 200u);
      std::set<std::thread::id> by;
      for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(results[size_t(i)].job, i) << threads << " threads, depth " << depth;
        by.insert(results[size_t(i)].by);
      }
      // No more threads than asked for, and the taker's own: at depth 1 the
      // taker does every job itself.
      EXPECT_LE(by.size(), threads + 1);
      if (depth == 1) {
        EXPECT_EQ(by, std::set{std::this_thread::get_id()});
      }
    }
  }
}

// Workers begin the jobs after the oldest while it is being worked on: the
// first job waits until the second has begun, which only a worker can
// begin (the taker begins only the oldest), whoever does the first.
TEST(OrderedWorkTest, WorkersBeginLaterJobsWhileTheOldestIsWorkedOn) {
  std::atomic<bool> secondBegun{false};
  OrderedWork<int, bool> work(
      [&secondBegun](int job) {
        if (job == 1) secondBegun = true;
        if (job != 0) return true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!secondBegun && std::chrono::steady_clock::now() < giveUp)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return secondBegun.load();
      },
      2, 3);
  for (int job = 0; job < 3; ++job) work.put(job);
  EXPECT_TRUE(work.take()) << "no worker began the second job";
  EXPECT_TRUE(work.take());
  EXPECT_TRUE(work.take());
}

// A job moved in by ownership, and a result moved out.
TEST(OrderedWorkTest, JobsAndResultsPassByOwnership) {
  OrderedWork<std::unique_ptr<int>, std::unique_ptr<int>> work(
      [](std::unique_ptr<int> job) { return std::make_unique<int>(*job * 2); }, 2, 4);
  for (int i = 0; i < 4; ++i) work.put(std::make_unique<int>(i));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*work.take(), 2 * i);
}

// Where no thread starts, the taker does every job, with the same results.
TEST(OrderedWorkTest, WithoutThreadsTheTakerDoesEveryJob) {
  setFaultPlan({SystemCall::ThreadStart, 1, 11});
  OrderedWork<int, Done> work(slowly, 4, 8);
  std::vector<Done> results = runAll(work, 50);
  EXPECT_TRUE(faultFired());
  setFaultPlan({});
  ASSERT_EQ(results.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(results[size_t(i)].job, i);
    EXPECT_EQ(results[size_t(i)].by, std::this_thread::get_id());
  }
}

// A job's exception comes out of its take, in its place; the others' results
// come as before.
TEST(OrderedWorkTest, AJobsFailureComesOutOfItsTake) {
  for (unsigned threads : {0u, 3u}) {
    OrderedWork<int, int> work(
        [](int job) {
          if (job == 3) throw std::runtime_error("job 3");
          return job;
        },
        threads, 6);
    for (int i = 0; i < 6; ++i) work.put(i);
    for (int i = 0; i < 6; ++i) {
      if (i == 3) {
        EXPECT_THROW(work.take(), std::runtime_error);
      } else {
        EXPECT_EQ(work.take(), i);
      }
    }
  }
}

// Going away with jobs put and not taken: the jobs begun finish, those not
// begun are dropped, and no job runs after.
TEST(OrderedWorkTest, GoingAwayDropsTheJobsNotBegun) {
  auto ran = std::make_shared<std::atomic<int>>(0);
  {
    OrderedWork<int, int> work(
        [ran](int job) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          ++*ran;
          return job;
        },
        1, 40);
    for (int i = 0; i < 40; ++i) work.put(i);
  }
  const int after = ran->load();
  EXPECT_LT(after, 40);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ran->load(), after);
}

}  // namespace
}  // namespace kalvoro
