#include "rating/counting_thread.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "intake/uninitialized_array.h"
#include "platform/threads.h"
#include "rating/count_wire.h"

namespace kalvoro {

namespace {

// Copies a game into a batch with stores that bypass this thread's cache:
// the counting threads read it next, and this thread does not read it
// again, so a copy in this thread's cache would only be pulled across.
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

CountingThread::Batch::Batch()
    : games(uninitializedArray<GameRecord>(kBatchGames)),
      parts(uninitializedArray<std::array<uint8_t, 2>>(kBatchGames)) {}

CountingThread::CountingThread(GameAccumulator& accumulator, unsigned parts, PeerStarter peer)
    : accumulator_(accumulator), partsAsked_(std::clamp(parts, 1u, 255u)), startPeer_(peer) {}

CountingThread::~CountingThread() {
  if (threads_.empty()) return;
  {
    MutexLock lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void CountingThread::add(const GameRecord& game) {
  // A split count's parts of the two players, found here, where the game is
  // at hand: a counting thread then reads only its own players' games.
  if (partsAsked_ > 1) {
    batch_.parts[batch_.count] = {uint8_t(playerPart(game.white, partsAsked_)),
                                  uint8_t(playerPart(game.black, partsAsked_))};
  }
  storeForOtherThread(batch_.games[batch_.count], game);
  if (++batch_.count == kBatchGames) handOver();
}

void CountingThread::start() {
  // A split count's parts, each with its own table and count, made before
  // any thread starts. Each thread counts the parts whose number is its own
  // modulo the threads that started, known before the first batch is handed
  // over.
  started_ = true;
  if (partsAsked_ > 1) {
    for (unsigned p = 0; p < partsAsked_; ++p) {
      Part part;
      part.players = createPlayerTable();
      part.count = std::make_unique<GameAccumulator>(*part.players, true);
      partCounts_.push_back(std::move(part));
    }
  }
  {
    MutexLock lock(mutex_);
    counted_.assign(partsAsked_, 0);
  }
  for (unsigned t = 0; t < partsAsked_; ++t) {
    std::thread thread;
    if (!startThread(thread, [this, t] { run(t); })) break;
    threads_.push_back(std::move(thread));
  }
  {
    MutexLock lock(mutex_);
    threadCount_ = std::max(1u, unsigned(threads_.size()));
    counted_.resize(threadCount_);
  }
  if (threads_.empty()) {
    partCounts_.clear();
    peer_ = startPeer_();
    inline_ = !peer_;
  }
}

void CountingThread::handOver() {
#if defined(__SSE2__)
  _mm_sfence();  // the streamed stores are done before the batch is handed over
#endif
  // The threads start with the first full batch: a file of fewer games is
  // counted at finish, on this thread, and never pays for one. Without a
  // second thread the peer counts them, or else this thread as they are
  // handed over.
  if (!started_) start();
  if (peer_) {
    peer_->send(
        {reinterpret_cast<const char*>(batch_.games.get()), batch_.count * sizeof(GameRecord)});
    batch_.count = 0;
    return;
  }
  if (inline_) {
    for (size_t i = 0; i < batch_.count; ++i) accumulator_.countGame(batch_.games[i]);
    batch_.count = 0;
    return;
  }
  auto full = std::make_shared<Batch>(std::move(batch_));
  bool wake = false;
  {
    MutexLock lock(mutex_);
    if (full_.size() >= kMaxBatches && !failure_) {
      adderWaits_ = true;
      // The wait lets the counting threads change these (cppcheck sees no writer).
      // cppcheck-suppress knownConditionTrueFalse
      while (full_.size() > kResumeAt && !failure_) changed_.wait(mutex_);
      adderWaits_ = false;
    }
    if (failure_) std::rethrow_exception(failure_);
    full_.push_back(std::move(full));
    ++handed_;
    // A batch counted before, its pages already the process's.
    if (spare_.empty()) {
      batch_ = {};
    } else {
      batch_ = std::move(spare_.back());
      spare_.pop_back();
    }
    wake = countingWait_ > 0 && full_.size() >= kWakeAt;
  }
  batch_.count = 0;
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
    accumulator_.addCounted(countedFromBytes(answer));
    return;
  }
  if (inline_) return;
  {
    MutexLock lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  {
    MutexLock lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
  }
  if (!partCounts_.empty()) {
    std::vector<std::unique_ptr<GameAccumulator>> counts;
    for (Part& part : partCounts_) counts.push_back(std::move(part.count));
    accumulator_.addParts(counts);
    counts.clear();
    partCounts_.clear();
  }
}

void CountingThread::dropCounted() {
  const uint64_t all = *std::min_element(counted_.begin(), counted_.end());
  while (firstBatch_ < all) {
    // No counting thread holds it any more: each lets its reference go
    // before it says it has counted the batch.
    spare_.push_back(std::move(*full_.front()));
    full_.pop_front();
    ++firstBatch_;
  }
}

void CountingThread::run(unsigned thread) {
  for (;;) {
    std::shared_ptr<const Batch> batch;  // read only
    unsigned threads = 1;
    bool wake = false;
    {
      MutexLock lock(mutex_);
      if (handed_ == counted_[thread] && !stop_ && !done_) {
        ++countingWait_;
        // The wait lets the adding thread change these (cppcheck sees no writer).
        // cppcheck-suppress knownConditionTrueFalse
        while (!stop_ && !done_ && handed_ - counted_[thread] < kWakeAt) changed_.wait(mutex_);
        --countingWait_;
      }
      // Stopped, or done with every batch counted.
      if (stop_ || handed_ == counted_[thread]) return;
      batch = full_[size_t(counted_[thread] - firstBatch_)];
      threads = threadCount_;
    }
    try {
      if (partCounts_.empty()) {
        for (size_t i = 0; i < batch->count; ++i) accumulator_.countGame(batch->games[i]);
      }
      // Every part sees every game; a game of none of its players only
      // moves its count of games on.
      for (size_t p = thread; p < partCounts_.size(); p += threads) {
        GameAccumulator& count = *partCounts_[p].count;
        uint64_t passed = 0;
        for (size_t i = 0; i < batch->count; ++i) {
          const auto [white, black] = batch->parts[i];
          const unsigned sides =
              (white == p ? unsigned(kWhiteSide) : 0u) | (black == p ? unsigned(kBlackSide) : 0u);
          if (sides == 0) {
            ++passed;
            continue;
          }
          count.passGames(std::exchange(passed, 0));
          count.countGame(batch->games[i], sides);
        }
        count.passGames(passed);
      }
    } catch (...) {
      {
        MutexLock lock(mutex_);
        failure_ = std::current_exception();
        stop_ = true;
      }
      changed_.notify_all();
      return;
    }
    batch.reset();
    {
      MutexLock lock(mutex_);
      ++counted_[thread];
      dropCounted();
      wake = adderWaits_ && full_.size() <= kResumeAt;
    }
    if (wake) changed_.notify_all();  // room for more batches
  }
}

}  // namespace kalvoro
