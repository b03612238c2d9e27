#include "rating/counting_thread.h"

#include <algorithm>
#include <iterator>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "intake/uninitialized_array.h"
#include "platform/threads.h"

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

// A part of a split count, each of which saw every game: its table and its
// count's end.
struct CountedPart {
  const RecordTable* players;
  const GameAccumulator* count;
  std::vector<CountFailure> failures;
};

// The parts' players appended to `players` in the order of their first
// sides (White before Black), as one count of every game appends them,
// and their kept failures in game order. The table has counted no game;
// its orders are let go first (RecordTable::releaseOrders): no player is
// sought after the count, and the listings install their own orders.
std::vector<CountFailure> mergeParts(std::vector<CountedPart>& parts, RecordTable& players) {
  // Each part appended its players in the order of their first sides: the
  // parts' next players are merged by that place, a side being one part's.
  std::vector<uint32_t> next(parts.size(), 1);
  players.releaseOrders();
  for (;;) {
    size_t from = parts.size();
    uint64_t first = UINT64_MAX;
    for (size_t p = 0; p < parts.size(); ++p) {
      const std::vector<uint64_t>& firstSides = parts[p].count->firstSides();
      if (next[p] <= firstSides.size() && firstSides[next[p] - 1] < first) {
        first = firstSides[next[p] - 1];
        from = p;
      }
    }
    if (from == parts.size()) break;
    players.appendCopy(parts[from].players->recordBytes(next[from]++));
  }
  // The failures likewise, by their sides' places (one side's are in order
  // within its part).
  std::vector<CountFailure> failures;
  for (CountedPart& part : parts) {
    std::vector<CountFailure> merged;
    merged.reserve(failures.size() + part.failures.size());
    std::merge(failures.begin(), failures.end(), part.failures.begin(), part.failures.end(),
               std::back_inserter(merged),
               [](const CountFailure& a, const CountFailure& b) { return a.side < b.side; });
    failures = std::move(merged);
  }
  return failures;
}

}  // namespace

CountingThread::Batch::Batch()
    : games(uninitializedArray<GameRecord>(kBatchGames)),
      parts(uninitializedArray<std::array<uint8_t, 2>>(kBatchGames)) {}

CountingThread::CountingThread(std::unique_ptr<RecordTable> players, unsigned parts)
    : players_(std::move(players)),
      accumulator_(*players_),
      partsAsked_(std::clamp(parts, 1u, 255u)) {}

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
    inline_ = true;
  }
}

void CountingThread::handOver() {
#if defined(__SSE2__)
  _mm_sfence();  // the streamed stores are done before the batch is handed over
#endif
  // The threads start with the first full batch: a file of fewer games is
  // counted at finish, on this thread, and never pays for one. Without a
  // second thread, this thread counts them as they are handed over.
  if (!started_) start();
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

CountedGames CountingThread::finish() {
  if (!started_) {
    started_ = true;
    inline_ = true;
  }
  if (batch_.count > 0) handOver();
  if (!inline_) {
    {
      MutexLock lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    MutexLock lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
  }
  if (partCounts_.empty()) {
    std::vector<CountFailure> failures = accumulator_.finish();
    return {std::move(players_), std::move(failures)};
  }
  std::vector<CountedPart> parts;
  for (Part& part : partCounts_)
    parts.push_back({part.players.get(), part.count.get(), std::move(part.failures)});
  std::vector<CountFailure> failures = mergeParts(parts, *players_);
  partCounts_.clear();
  return {std::move(players_), std::move(failures)};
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
  unsigned threads = 1;
  for (;;) {
    std::shared_ptr<const Batch> batch;  // read only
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
      threads = threadCount_;
      if (stop_) return;
      if (handed_ == counted_[thread]) break;  // done, every batch counted
      batch = full_[size_t(counted_[thread] - firstBatch_)];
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
      fail();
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
  // This thread's parts are finished here, side by side with the others'.
  try {
    for (size_t p = thread; p < partCounts_.size(); p += threads)
      partCounts_[p].failures = partCounts_[p].count->finish();
  } catch (...) {
    fail();
  }
}

void CountingThread::fail() {
  {
    MutexLock lock(mutex_);
    failure_ = std::current_exception();
    stop_ = true;
  }
  changed_.notify_all();
}

}  // namespace kalvoro
