#include "platform/fault_injection.h"

#include <mutex>

namespace kalvoro {

namespace detail {
std::atomic<bool> faultPlanSet{false};
}  // namespace detail

namespace {

// Calls come from the counting and sorting threads too: one lock keeps the
// counts whole.
std::mutex planMutex;
FaultPlan plan;
uint64_t calls = 0;
bool fired = false;

}  // namespace

void setFaultPlan(const FaultPlan& newPlan) {
  std::lock_guard lock(planMutex);
  plan = newPlan;
  calls = 0;
  fired = false;
  detail::faultPlanSet.store(plan.failAt != 0);
}

bool faultFired() {
  std::lock_guard lock(planMutex);
  return fired;
}

int detail::nextCallFault(SystemCall kind) {
  std::lock_guard lock(planMutex);
  if (kind != plan.kind || fired) return 0;
  if (++calls != plan.failAt) return 0;
  fired = true;
  return plan.error;
}

int detail::numberedCallFault(SystemCall kind, uint64_t number) {
  std::lock_guard lock(planMutex);
  if (kind != plan.kind || fired || number != plan.failAt) return 0;
  fired = true;
  return plan.error;
}

}  // namespace kalvoro
