/*
 * Keeps the traced procedures in one static stack, where each TracedScope remembers the index of
 * its own frame, and formats that stack from the innermost frame outward for cancel and failure
 * messages.
 */
#include "console/call_chain.h"

#include <cstring>

namespace kalvoro {

namespace {

std::vector<CallFrame>& frames() {
  static std::vector<CallFrame> stack;
  return stack;
}

const char* baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

TracedScope::TracedScope(const char* name, const char* file, int line) : index_(frames().size()) {
  frames().push_back({name, file, line});
}

// Cuts the stack back to its height at construction: with index_ 1, the frame at 1 goes and the
// outermost one at 0 stays.
TracedScope::~TracedScope() { frames().resize(index_); }

// The index stays valid when the vector grows and moves its frames, which a stored pointer would
// not.
void TracedScope::at(int line) { frames()[index_].line = line; }

const std::vector<CallFrame>& activeFrames() { return frames(); }

std::string cancelLines() {
  std::string out;
  const auto& stack = frames();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    out += it->name;
    out += " (" + std::to_string(it->line) + ")";
    if (it->file && *it->file) {
      out += " in ";
      out += baseName(it->file);
    }
    out += "\r\n";
  }
  return out;
}

std::string calledFromLines() {
  std::string out;
  const auto& stack = frames();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    out += "\r\nCalled from ";
    out += it->name;
    out += "(" + std::to_string(it->line) + ")  ";
  }
  return out;
}

}  // namespace kalvoro
