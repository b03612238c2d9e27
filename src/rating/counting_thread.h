// CountingThread: the count on threads (GameCount), while intake reads on.
// Games are handed over in batches, in game order; every counting thread
// sees every batch, in that order. With one part, one thread counts every
// game into the run's table; with more, each thread counts the sides of the
// players of its part (playerPart) into a player table of its own, and
// finish merges the parts into the run's table (mergeParts), which then
// holds what one count of every game would hold. The threads never outlive
// their owner: finish waits for the last game, and the destructor (a run
// ended early) stops them. The threads start with the first full batch, so
// a small file is counted at finish without one. Where no thread can be
// started, each batch is counted as it is handed over, on the adding
// thread; where fewer threads start than parts were asked for, each thread
// counts several parts.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "intake/game_table.h"
#include "platform/mutex.h"
#include "rating/game_count.h"
#include "rating/player_aggregation.h"
#include "store/record_table.h"

namespace kalvoro {

class CountingThread : public GameCount {
 public:
  // `parts` counting threads at most (1 or more).
  CountingThread(std::unique_ptr<RecordTable> players, unsigned parts);
  // Stops the threads; games not yet counted are dropped.
  ~CountingThread() override;
  CountingThread(const CountingThread&) = delete;
  CountingThread& operator=(const CountingThread&) = delete;

  void add(const GameRecord& game) override;
  // Waits until every game added is counted and ends the threads.
  CountedGames finish() override;

 private:
  static constexpr size_t kBatchGames = 2048;
  static constexpr size_t kMaxBatches = 8;  // handed over and not yet counted by every part
  // Each thread sleeps only for several batches' worth of the other's work:
  // a counting thread, finding none, until kWakeAt are handed over; the
  // adding thread, finding kMaxBatches, until they are down to kResumeAt. A
  // thread that keeps pace is then woken a few times a thousand games, not
  // at every batch (a wake-up costs a system call on both sides).
  static constexpr size_t kWakeAt = 4;
  static constexpr size_t kResumeAt = kMaxBatches / 2;

  // The first `count` of the games are the batch.
  // Its room is left unwritten until a game is put there: a small file's
  // count touches a page of it, not all.
  struct Batch {
    Batch();  // room for kBatchGames games
    std::unique_ptr<GameRecord[]> games;
    std::unique_ptr<std::array<uint8_t, 2>[]> parts;  // a split count's: White's and Black's
    size_t count = 0;
  };

  // A part of a split count: its own player table and count, and the
  // failures it kept, once its thread has finished it.
  struct Part {
    std::unique_ptr<RecordTable> players;
    std::unique_ptr<GameAccumulator> count;
    std::vector<CountFailure> failures;
  };

  void start();
  void handOver();
  // Counting thread `thread`'s loop: every game into the run's count, or
  // into its parts of a split count, which it then finishes.
  void run(unsigned thread);
  // A counting thread's failure (the exception being handled) stops them all.
  void fail();
  // The batches every part has counted leave the queue (mutex_ held).
  void dropCounted() REQUIRES(mutex_);

  std::unique_ptr<RecordTable> players_;  // the run's
  GameAccumulator accumulator_;           // the count into it
  const unsigned partsAsked_;
  // The batch being filled is the adding thread's alone, on a cache line of
  // its own: a counting thread must not pull it away at every game.
  alignas(64) Batch batch_;
  // What the threads share, under mutex_ (Clang checks every use).
  alignas(64) Mutex mutex_;
  std::condition_variable_any changed_;
  // In game order; a counting thread holds its own reference to the batch
  // it reads, and only reads it.
  std::deque<std::shared_ptr<Batch>> full_ GUARDED_BY(mutex_);
  std::vector<Batch> spare_ GUARDED_BY(mutex_);       // counted by every thread, for reuse
  uint64_t firstBatch_ GUARDED_BY(mutex_) = 0;        // full_'s first batch's number
  uint64_t handed_ GUARDED_BY(mutex_) = 0;            // the batches handed over
  std::vector<uint64_t> counted_ GUARDED_BY(mutex_);  // by thread: the batches it counted
  unsigned threadCount_ GUARDED_BY(mutex_) = 1;       // the counting threads started
  bool done_ GUARDED_BY(mutex_) = false;              // no more batches come
  bool stop_ GUARDED_BY(mutex_) = false;              // drop what is left
  unsigned countingWait_ GUARDED_BY(mutex_) = 0;      // threads waiting for kWakeAt batches
  bool adderWaits_ GUARDED_BY(mutex_) = false;        // for the batches to be down to kResumeAt
  std::exception_ptr failure_ GUARDED_BY(mutex_);
  // The adding thread's own.
  bool started_ = false;  // the threads were started, or found not to be needed
  bool inline_ = false;   // no thread: batches are counted by handOver
  // A split count's parts (none for one part), made before the threads
  // start and kept until they end; each part is used by one thread only
  // (the part's number modulo the threads) until it is joined, the run's
  // count by the one thread of an unsplit count.
  std::vector<Part> partCounts_;
  std::vector<std::thread> threads_;
};

}  // namespace kalvoro
