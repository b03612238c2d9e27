// CountingThread: counts the complete games into the player table on a
// second thread while intake reads on. Games are handed over in batches, in
// game order, and counted in that order by the GameAccumulator, which keeps
// every failure it finds for later: nothing of the counting reaches the
// console, the keyboard or the call chain, so the work may overlap without
// any change of what is shown or in which order. The thread never outlives
// its owner: finish waits for the last game, and the destructor (a run
// ended early) stops it. The thread starts with the first full batch, so a
// small file is counted at finish without one. Where no thread can be
// started, the batches go to the run's peer instance if it has one (the web
// page: CountingPeer), whose count finish takes over; else each batch is
// counted as it is handed over, on the adding thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <thread>
#include <vector>

#include "intake/game_table.h"
#include "platform/mutex.h"
#include "platform/peer.h"
#include "rating/player_aggregation.h"

namespace kalvoro {

class CountingThread {
 public:
  using PeerStarter = std::unique_ptr<Peer> (*)();
  // `peer` starts the peer where no thread starts (a test gives its own).
  explicit CountingThread(GameAccumulator& accumulator, PeerStarter peer = startPeer);
  // Stops the thread; games not yet counted are dropped.
  ~CountingThread();
  CountingThread(const CountingThread&) = delete;
  CountingThread& operator=(const CountingThread&) = delete;

  void add(const GameRecord& game);
  // Waits until every game added is counted and ends the thread. A failure
  // of the counting (out of memory) comes out here, or from add.
  void finish();

 private:
  static constexpr size_t kBatchGames = 512;
  static constexpr size_t kMaxBatches = 8;  // handed over and not yet counted
  // Each thread sleeps only for several batches' worth of the other's work:
  // the counting thread, finding none, until kWakeAt are handed over; the
  // adding thread, finding kMaxBatches, until they are down to kResumeAt. A
  // thread that keeps pace is then woken a few times a thousand games, not
  // at every batch (a wake-up costs a system call on both sides).
  static constexpr size_t kWakeAt = 4;
  static constexpr size_t kResumeAt = kMaxBatches / 2;

  // The first `count` of the games are the batch.
  struct Batch {
    Batch();  // room for kBatchGames games
    std::vector<GameRecord> games;
    size_t count = 0;
  };

  void handOver();
  void run();

  GameAccumulator& accumulator_;
  // The batch being filled is the adding thread's alone, on a cache line of
  // its own: the counting thread must not pull it away at every game.
  alignas(64) Batch batch_;
  // What the two threads share, under mutex_ (Clang checks every use).
  alignas(64) Mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<Batch> full_ GUARDED_BY(mutex_);  // in game order
  std::vector<Batch> spare_ GUARDED_BY(mutex_);
  bool done_ GUARDED_BY(mutex_) = false;           // no more batches come
  bool stop_ GUARDED_BY(mutex_) = false;           // drop what is left
  bool countingWaits_ GUARDED_BY(mutex_) = false;  // for kWakeAt batches
  bool adderWaits_ GUARDED_BY(mutex_) = false;     // for the batches to be down to kResumeAt
  std::exception_ptr failure_ GUARDED_BY(mutex_);
  // The adding thread's own.
  bool started_ = false;  // the thread was started, or found not to be needed
  bool inline_ = false;   // no thread nor peer: batches are counted by handOver
  std::thread thread_;    // started with the first full batch
  PeerStarter startPeer_;
  std::unique_ptr<Peer> peer_;  // where no thread started: counts the batches
};

}  // namespace kalvoro
