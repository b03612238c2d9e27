// Threads: work that may overlap with the main thread's. The system may
// refuse a new thread (a limit on a process's or a container's threads);
// then the work is done on the caller's thread instead, which gives the same
// result, only later. startThread is the one place a thread is started, so a
// test can make it fail (platform/fault_injection.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kalvoro {

// The processors the system lets this process run on (its affinity mask
// where the system has one), at least 1. The web build has one: it starts
// no thread.
unsigned processorCount();

// Starts `work` on a new thread held by `thread`. False when the system
// cannot start one: `thread` stays empty and `work` has not run.
bool startThread(std::thread& thread, std::function<void()> work);

// A result made on a second thread: the work starts at once where a thread
// can be started, else it runs on the caller's thread when get() asks for
// the result. A task of little work is told so (`worthAThread` false) and
// runs on the caller's thread too: starting a thread costs more than it
// saves. get() gives the result or throws what the work threw; a task that
// goes away unasked waits for its thread.
template <class T>
class Task {
 public:
  Task() = default;
  // `work` may be move-only (it may own what it works on).
  template <class Work>
  explicit Task(Work work, bool worthAThread = true) : state_(std::make_unique<State>()) {
    state_->work = std::make_unique<WorkOf<Work>>(std::move(work));
    State* state = state_.get();
    if (worthAThread) startThread(state->thread, [state] { state->run(); });
  }

  bool valid() const { return state_ != nullptr; }

  T get() {
    std::unique_ptr<State> state = std::move(state_);
    if (state->thread.joinable()) {
      state->thread.join();
    } else {
      state->run();
    }
    if (state->failure) std::rethrow_exception(state->failure);
    return std::move(*state->result);
  }

 private:
  struct WorkBase {
    virtual ~WorkBase() = default;
    virtual T operator()() = 0;
  };
  template <class Work>
  struct WorkOf : WorkBase {
    explicit WorkOf(Work w) : work(std::move(w)) {}
    T operator()() override { return work(); }
    Work work;
  };
  struct State {
    std::unique_ptr<WorkBase> work;
    std::optional<T> result;
    std::exception_ptr failure;
    std::thread thread;

    ~State() {
      if (thread.joinable()) thread.join();
    }
    void run() {
      try {
        result.emplace((*work)());
      } catch (...) {
        failure = std::current_exception();
      }
    }
  };
  std::unique_ptr<State> state_;  // on the heap: the thread keeps its address
};

// Does `work(first, last)` for parts of the numbers 1 to `count` side by
// side: in order, each part of `least` (1 or more) numbers at least, one
// part a processor at most; the last part on the calling thread while the
// others go on threads of their own. The call returns when every part is
// done, or throws what a part threw. Each part's work must touch nothing
// another part's does.
inline void inParts(uint32_t count, uint32_t least,
                    const std::function<void(uint32_t, uint32_t)>& work) {
  const uint32_t parts = std::max(1u, std::min(processorCount(), count / least));
  auto partStart = [&](uint32_t part) { return 1 + uint32_t(uint64_t(count) * part / parts); };
  std::vector<Task<bool>> done;
  for (uint32_t part = 0; part + 1 < parts; ++part) {
    done.emplace_back([&work, first = partStart(part), last = partStart(part + 1) - 1] {
      work(first, last);
      return true;
    });
  }
  work(partStart(parts - 1), count);
  for (Task<bool>& task : done) task.get();
}

}  // namespace kalvoro
