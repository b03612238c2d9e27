#include "rating/counting_thread.h"

#include <gtest/gtest.h>

#include <string>

#include "support/count_games.h"

namespace kalvoro {
namespace {

using testing::gameOf;

// A run ended during intake drops the count with games still to count, in
// one part and in several: the threads stop, with the table and the parts
// they count into still there for them, and nothing waits for the rest.
// (ThreadSanitizer's run checks that no thread touches them after.)
TEST(CountingThreadTest, DroppedWithGamesStillToCount) {
  for (unsigned parts : {1u, 4u}) {
    SCOPED_TRACE(parts);
    CountingThread counting(createPlayerTable(), parts);
    for (int i = 0; i < 40000; ++i)
      counting.add(gameOf("A" + std::to_string(i), "B" + std::to_string(i % 7), "*", 0, 0));
  }
}

}  // namespace
}  // namespace kalvoro
