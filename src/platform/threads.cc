/*
 * Turns an injected fault, checked before anything is started, or the std::system_error of a
 * refused thread into false.
 */
#include "platform/threads.h"

#include <system_error>

#include "platform/fault_injection.h"

namespace kalvoro {

bool startThread(std::thread& thread, std::function<void()> work) {
  if (injectedFault(SystemCall::ThreadStart) != 0) return false;
  try {
    thread = std::thread(std::move(work));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace kalvoro
