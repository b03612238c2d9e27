/*
 * Checks both text forms of the call chain with two nested traced procedures, comparing the outer
 * line in full but only the start of the inner one.
 */
#include "console/call_chain.h"

#include <gtest/gtest.h>

namespace kalvoro {
namespace {

// Takes the formatter as a pointer so that it runs while the inner frame is still on the stack.
std::string inner(std::string (*lines)()) {
  KALVORO_TRACE("inner");
  return lines();
}

TEST(CallChainTest, LinesInnermostFirst) {
  KALVORO_TRACE("outer");
  KALVORO_AT();
  int line = __LINE__ - 1;
  std::string cancel = inner(cancelLines);
  std::string outerLine = "outer (" + std::to_string(line) + ") in call_chain_test.cc\r\n";
  EXPECT_EQ(cancel.substr(0, 6), "inner ");
  EXPECT_EQ(cancel.substr(cancel.size() - outerLine.size()), outerLine);
  std::string called = inner(calledFromLines);
  EXPECT_EQ(called.substr(0, 20), "\r\nCalled from inner(");
  // The 23 counts the characters around the number: 2 for CR LF, 18 for "Called from outer(" and 3
  // for the bracket and two blanks.
  EXPECT_EQ(called.substr(called.size() - 23 - std::to_string(line).size()),
            "\r\nCalled from outer(" + std::to_string(line) + ")  ");
  EXPECT_EQ(activeFrames().size(), 1u);  // inner's frame is gone
}

}  // namespace
}  // namespace kalvoro
