// The undo history: its budgets of memory and of disk, and which steps go when one is passed.
#include "app/UndoHistory.h"

#include <gtest/gtest.h>

#include "data/DatasetOperations.h"

using namespace torven;

namespace {

// A step that holds one dataset of n points, in memory or spilled to a temporary file.
std::unique_ptr<UndoStep> Holding(int n, bool spilled, std::vector<const Dataset*>* made) {
  auto step = std::make_unique<UndoStep>();
  std::unique_ptr<Dataset> d = NewDataset<RealDataset>(n, "held", "");
  if (spilled) d = d->SpilledClone();
  made->push_back(d.get());
  step->held.push_back(std::move(d));
  return step;
}

}  // namespace

// Steps go oldest first while either budget is passed; what goes is handed back, and what
// stays can still be undone in order.
TEST(UndoHistory, TheOldestStepsGoWhenMemoryOrDiskIsPassed) {
  std::vector<const Dataset*> made;
  const std::size_t one = Holding(1000, false, &made)->Bytes();
  for (const bool spilled : {false, true}) {
    made.clear();
    const std::size_t diskOne = spilled ? 1000 * 2 * sizeof(float) : 0;
    // Room for three steps in the budget that the steps use; the other one is ample.
    UndoHistory history(spilled ? 1 << 30 : 3 * one + one / 2,
                        spilled ? 3 * diskOne + diskOne / 2 : std::size_t(1) << 40);
    for (int i = 0; i < 5; ++i) history.Push(Holding(1000, spilled, &made));
    EXPECT_EQ(history.Size(), 3u) << spilled;
    std::vector<std::unique_ptr<Dataset>> dropped = history.TakeDropped();
    ASSERT_EQ(dropped.size(), 2u) << spilled;
    EXPECT_EQ(dropped[0].get(), made[0]);
    EXPECT_EQ(dropped[1].get(), made[1]);
    // The newest is undone first, down to the oldest kept.
    for (int i = 4; i >= 2; --i) {
      UndoStep* step = history.NextUndo();
      ASSERT_TRUE(step);
      EXPECT_EQ(step->held.front().get(), made[i]);
      history.Undone();
    }
    EXPECT_EQ(history.NextUndo(), nullptr);
  }
}
