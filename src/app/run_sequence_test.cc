#include "app/run_sequence.h"

#include <gtest/gtest.h>

namespace kalvoro {
namespace {

// How many threads a run starts on a machine of so many processors: one
// for the run's thread, the count's parts (a third, up to 8, from 6 on),
// the intake's workers the rest less one; with two processors or fewer the
// intake has none and reads on the run's thread.
TEST(RunSequenceTest, TheMachinesProcessorsShareTheRun) {
  struct Case {
    unsigned processors, countParts, intakeWorkers;
  };
  const Case cases[] = {{1, 1, 0}, {2, 1, 0},  {3, 1, 1},  {5, 1, 3},
                        {6, 2, 3}, {15, 5, 9}, {64, 8, 55}};
  for (const Case& c : cases) {
    const RunShape shape = runShapeFor(c.processors);
    EXPECT_EQ(shape.countParts, c.countParts) << c.processors;
    EXPECT_EQ(shape.intake.workers, c.intakeWorkers) << c.processors;
    EXPECT_LE(1 + shape.intake.workers + shape.countParts, std::max(c.processors, 2u))
        << c.processors;
    EXPECT_EQ(shape.intake.depth, 2 * (size_t(c.intakeWorkers) + 1)) << c.processors;
  }
}

}  // namespace
}  // namespace kalvoro
