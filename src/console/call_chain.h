// The call-chain record: a stack of the traced procedures that are active,
// each with its name, source file and the line it is executing. It gives the
// lines that follow "Cancelled at: " and the "Called from" lines of a failure
// ended with Quit. A procedure traces itself with KALVORO_TRACE("name") and
// marks the line it is at with KALVORO_AT() before calls that may fail or
// cancel.
#pragma once

#include <string>
#include <vector>

namespace kalvoro {

struct CallFrame {
  const char* name;
  const char* file;  // as __FILE__ gives it; only its last component is shown
  int line;
};

// Pushes a frame for its lifetime.
class TracedScope {
 public:
  TracedScope(const char* name, const char* file, int line);
  ~TracedScope();
  TracedScope(const TracedScope&) = delete;
  TracedScope& operator=(const TracedScope&) = delete;
  void at(int line);

 private:
  size_t index_;
};

// The active frames, outermost first.
const std::vector<CallFrame>& activeFrames();

// "NAME (LINE) in FILE" CR LF for each active frame, innermost first: the text
// that follows "Cancelled at: ".
std::string cancelLines();

// CR LF "Called from NAME(LINE)  " for each active frame, innermost first.
std::string calledFromLines();

}  // namespace kalvoro

#define KALVORO_TRACE(name) ::kalvoro::TracedScope kalvoroTrace_(name, __FILE__, __LINE__)
#define KALVORO_AT() kalvoroTrace_.at(__LINE__)
