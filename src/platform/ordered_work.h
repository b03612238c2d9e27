// OrderedWork: jobs done side by side on worker threads, their results taken
// in the order the jobs were put. The putting thread owns the order: it puts
// a job (handing it over by ownership), and takes the oldest job's result,
// which it waits for, or works out itself when no worker has begun it, so a
// thread waiting for a result is never idle. Workers start one at a time as
// jobs pile up, up to the number asked for: a run of one job starts none.
// Where the system starts no thread (threads.h), every job is done by take,
// on the putting thread, with the same results. A job's exception comes out
// of take. The object going away drops the jobs no worker has begun and
// waits for those begun, so no worker outlives what it works on.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/mutex.h"
#include "platform/threads.h"

namespace kalvoro {

template <class Job, class Result>
class OrderedWork {
 public:
  // `work` is called on several threads at once: it must not change what it
  // holds. At most `threads` workers, at most `depth` (1 or more) jobs put
  // and not yet taken.
  OrderedWork(std::function<Result(Job)> work, unsigned threads, size_t depth)
      : work_(std::move(work)), maxThreads_(threads), depth_(depth < 1 ? 1 : depth) {}
  ~OrderedWork() {
    {
      MutexLock lock(mutex_);
      stop_ = true;
    }
    jobCame_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  bool full() const { return inFlight_ == depth_; }
  bool empty() const { return inFlight_ == 0; }

  // Only when not full.
  void put(Job job) {
    {
      MutexLock lock(mutex_);
      slots_.emplace_back().job.emplace(std::move(job));
    }
    ++inFlight_;
    jobCame_.notify_one();
    // A worker more for each job beyond the one the taker may do itself.
    if (!threadsRefused_ && threads_.size() < maxThreads_ && threads_.size() + 1 < inFlight_) {
      std::thread thread;
      if (startThread(thread, [this] { serve(); })) {
        threads_.push_back(std::move(thread));
      } else {
        threadsRefused_ = true;
      }
    }
  }

  // Only when not empty: the oldest job's result.
  Result take() {
    std::optional<Job> job;
    Slot done;
    {
      MutexLock lock(mutex_);
      Slot& oldest = slots_.front();
      if (oldest.job) {
        // No worker has begun it: every job put before it is taken, so it
        // is the next a worker would begin.
        job = std::move(oldest.job);
        oldest.job.reset();
        ++begun_;
      } else {
        while (!slots_.front().done) jobDone_.wait(mutex_);
        done = std::move(slots_.front());
      }
      slots_.pop_front();
      ++taken_;
    }
    --inFlight_;
    if (job) done = runJob(std::move(*job));
    if (done.failure) std::rethrow_exception(done.failure);
    return std::move(*done.result);
  }

 private:
  struct Slot {
    std::optional<Job> job;  // until a worker or the taker begins it
    std::optional<Result> result;
    std::exception_ptr failure;
    bool done = false;
  };

  Slot runJob(Job job) const {
    Slot slot;
    try {
      slot.result.emplace(work_(std::move(job)));
    } catch (...) {
      slot.failure = std::current_exception();
    }
    slot.done = true;
    return slot;
  }

  // A worker: begins the oldest job not yet begun, in put order.
  void serve() {
    for (;;) {
      std::optional<Job> job;
      uint64_t index;
      {
        MutexLock lock(mutex_);
        while (!stop_ && begun_ == taken_ + slots_.size()) jobCame_.wait(mutex_);
        if (stop_) return;
        index = begun_++;
        Slot& slot = slots_[size_t(index - taken_)];
        job = std::move(slot.job);
        slot.job.reset();
      }
      Slot finished = runJob(std::move(*job));
      {
        MutexLock lock(mutex_);
        // The taker waits for this slot before it removes it: it is still here.
        slots_[size_t(index - taken_)] = std::move(finished);
      }
      jobDone_.notify_one();
    }
  }

  const std::function<Result(Job)> work_;
  const unsigned maxThreads_;
  const size_t depth_;
  // What the workers and the taker share, under mutex_ (Clang checks every use).
  Mutex mutex_;
  std::condition_variable_any jobCame_;
  std::condition_variable_any jobDone_;
  std::deque<Slot> slots_ GUARDED_BY(mutex_);  // put and not taken, oldest first
  uint64_t taken_ GUARDED_BY(mutex_) = 0;      // jobs taken: the index of slots_'s first
  uint64_t begun_ GUARDED_BY(mutex_) = 0;      // jobs begun by a worker or the taker
  bool stop_ GUARDED_BY(mutex_) = false;
  // The putting thread's own.
  size_t inFlight_ = 0;
  bool threadsRefused_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kalvoro
