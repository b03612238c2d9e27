#include "rating/counting_thread.h"

#include <new>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/threads.h"

namespace kalvoro {

namespace {

// Copies a game into a batch with stores that bypass this thread's cache:
// the counting thread reads it next, and this thread writes the same
// memory again when the batch comes back, so a copy in this thread's
// cache would only be pulled across to the other one and back again.
void storeForOtherThread(GameRecord& to, const GameRecord& from) {
#if defined(__SSE2__)
  // Whole 16-byte stores: the batch's storage comes 16-byte aligned from
  // operator new, and every game in it starts at a multiple of 16.
  static_assert(sizeof(GameRecord) % 16 == 0 && __STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16);
  const auto* source = reinterpret_cast<const __m128i*>(&from);
  auto* target = reinterpret_cast<__m128i*>(&to);
  for (size_t i = 0; i < sizeof(GameRecord) / 16; ++i)
    _mm_stream_si128(target + i, _mm_loadu_si128(source + i));
#else
  to = from;
#endif
}

}  // namespace

CountingThread::Batch::Batch() : games(kBatchGames) {}

CountingThread::CountingThread(GameAccumulator& accumulator, PeerStarter peer)
    : accumulator_(accumulator), startPeer_(peer) {}

CountingThread::~CountingThread() {
  if (!thread_.joinable()) return;
  {
    MutexLock lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void CountingThread::add(const GameRecord& game) {
  storeForOtherThread(batch_.games[batch_.count], game);
  if (++batch_.count == kBatchGames) handOver();
}

void CountingThread::handOver() {
#if defined(__SSE2__)
  _mm_sfence();  // the streamed stores are done before the batch is handed over
#endif
  // The thread starts with the first full batch: a file of fewer games is
  // counted at finish, on this thread, and never pays for one. Without a
  // second thread the peer counts them, or else this thread as they are
  // handed over.
  if (!started_) {
    started_ = true;
    if (!startThread(thread_, [this] { run(); })) {
      peer_ = startPeer_();
      inline_ = !peer_;
    }
  }
  if (peer_) {
    peer_->send(
        {reinterpret_cast<const char*>(batch_.games.data()), batch_.count * sizeof(GameRecord)});
    batch_.count = 0;
    return;
  }
  if (inline_) {
    for (size_t i = 0; i < batch_.count; ++i) accumulator_.countGame(batch_.games[i]);
    batch_.count = 0;
    return;
  }
  bool wake = false;
  {
    MutexLock lock(mutex_);
    if (full_.size() >= kMaxBatches && !failure_) {
      adderWaits_ = true;
      // The wait lets the counting thread change these (cppcheck sees no writer).
      // cppcheck-suppress knownConditionTrueFalse
      while (full_.size() > kResumeAt && !failure_) changed_.wait(mutex_);
      adderWaits_ = false;
    }
    if (failure_) std::rethrow_exception(failure_);
    full_.push_back(std::move(batch_));
    if (spare_.empty()) {
      batch_ = {};
    } else {
      batch_ = std::move(spare_.back());
      spare_.pop_back();
      batch_.count = 0;
    }
    wake = countingWaits_ && full_.size() >= kWakeAt;
  }
  if (wake) changed_.notify_all();
}

void CountingThread::finish() {
  if (!started_) {
    started_ = true;
    inline_ = true;
  }
  if (batch_.count > 0) handOver();
  if (peer_) {
    // The peer fails only when it runs out of memory (or its worker with it).
    std::string answer;
    bool answered = peer_->finish(answer);
    peer_.reset();
    if (!answered) throw std::bad_alloc();
    accumulator_.addCounted(answer);
    return;
  }
  if (inline_) return;
  {
    MutexLock lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
  thread_.join();
  MutexLock lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

void CountingThread::run() {
  GameAccumulator& accumulator = accumulator_;
  Batch batch;
  batch.games.clear();  // none yet: one comes from the queue
  for (;;) {
    bool wake = false;
    {
      MutexLock lock(mutex_);
      if (!batch.games.empty()) spare_.push_back(std::move(batch));  // counted, for reuse
      if (full_.empty() && !stop_ && !done_) {
        countingWaits_ = true;
        // The wait lets the adding thread change these (cppcheck sees no writer).
        // cppcheck-suppress knownConditionTrueFalse
        while (!stop_ && !done_ && full_.size() < kWakeAt) changed_.wait(mutex_);
        countingWaits_ = false;
      }
      if (stop_ || full_.empty()) return;  // stopped, or done with every batch counted
      batch = std::move(full_.front());
      full_.pop_front();
      wake = adderWaits_ && full_.size() <= kResumeAt;
    }
    if (wake) changed_.notify_all();  // room for more batches
    try {
      for (size_t i = 0; i < batch.count; ++i) accumulator.countGame(batch.games[i]);
    } catch (...) {
      {
        MutexLock lock(mutex_);
        failure_ = std::current_exception();
      }
      changed_.notify_all();
      return;
    }
  }
}

}  // namespace kalvoro
