// Fault injection: lets a test make one call of the operating system fail,
// so that every failure point of a run can be tried in turn. Each call the
// platform layer makes to the system that can fail first asks
// injectedFault() with its kind: 0 lets it go ahead; anything else is the
// error (errno, or a Windows system error code) the call then fails with, as
// if the system had returned it. A plan names a kind and a count: the
// count-th call of that kind fails, once. Off unless a test sets a plan: the
// shipped program never does, and then each call costs one test of a flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvoro {

enum class SystemCall {
  Open,         // opening the game file
  Read,         // reading the game file
  Create,       // creating a listing file
  Lock,         // locking a listing file against a second run
  Truncate,     // truncating a listing file an earlier run wrote
  Write,        // writing a listing file
  Close,        // closing a listing file
  Remove,       // removing a listing file
  Reserve,      // taking a block of memory from the system
  ThreadStart,  // starting a second thread
  Terminal,     // the terminal's settings and size, and writing the console
  Keyboard,     // reading and waiting for the keyboard
};

// The kinds by name, in the order above: "open", "read", ...
inline constexpr std::string_view kSystemCallNames[] = {
    "open",  "read",   "create",  "lock",   "truncate", "write",
    "close", "remove", "reserve", "thread", "terminal", "keyboard"};

struct FaultPlan {
  SystemCall kind = SystemCall::Open;
  uint64_t failAt = 0;  // the count of the call that fails, from 1; 0: none
  int error = 0;        // what it fails with
};

// Sets the plan and starts counting anew.
void setFaultPlan(const FaultPlan& plan);
// Whether the plan's call came and failed.
bool faultFired();

namespace detail {
extern std::atomic<bool> faultPlanSet;
int nextCallFault(SystemCall kind);
int numberedCallFault(SystemCall kind, uint64_t number);
}  // namespace detail

inline int injectedFault(SystemCall kind) {
  if (!detail::faultPlanSet.load(std::memory_order_relaxed)) return 0;
  return detail::nextCallFault(kind);
}

// For calls that know their place among the calls of their kind (reads at a
// place, made by several threads at once, numbered as one thread reading in
// order would make them): the call whose number is the plan's count fails.
inline int injectedFault(SystemCall kind, uint64_t number) {
  if (!detail::faultPlanSet.load(std::memory_order_relaxed)) return 0;
  return detail::numberedCallFault(kind, number);
}

}  // namespace kalvoro
