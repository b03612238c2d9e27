#include "rating/counting_thread.h"

#include <utility>

namespace kalvoro {

CountingThread::CountingThread(GameAccumulator& accumulator) : accumulator_(accumulator) {
  batch_.reserve(kBatchGames);
  thread_ = std::thread([this] { run(); });
}

CountingThread::~CountingThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void CountingThread::handOver() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return full_.size() < kMaxBatches || failure_; });
  if (failure_) std::rethrow_exception(failure_);
  full_.push_back(std::move(batch_));
  if (spare_.empty()) {
    batch_ = {};
    batch_.reserve(kBatchGames);
  } else {
    batch_ = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  changed_.notify_all();
}

void CountingThread::finish() {
  if (!batch_.empty()) handOver();
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (failure_) std::rethrow_exception(failure_);
}

void CountingThread::run() {
  GameAccumulator& accumulator = accumulator_;
  std::vector<GameRecord> batch;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (batch.capacity() > 0) {  // the batch just counted, for reuse
        batch.clear();
        spare_.push_back(std::move(batch));
      }
      changed_.wait(lock, [this] { return stop_ || done_ || !full_.empty(); });
      if (stop_ || full_.empty()) return;  // stopped, or done with every batch counted
      batch = std::move(full_.front());
      full_.pop_front();
    }
    changed_.notify_all();  // room for another batch
    try {
      for (const GameRecord& game : batch) accumulator.countGame(game);
    } catch (...) {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
      changed_.notify_all();
      return;
    }
  }
}

}  // namespace kalvoro
