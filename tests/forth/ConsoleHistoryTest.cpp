// Recalling typed lines with the up and down keys.
#include "forth/ConsoleHistory.h"

#include <gtest/gtest.h>

using namespace torven;

TEST(ConsoleHistory, UpAndDownWalkTheLinesAndGiveBackWhatWasBeingTyped) {
  ConsoleHistory h(3);
  EXPECT_EQ(h.Older("typed"), "typed");  // nothing to recall
  for (const char* line : {"1 .", "", "2 .", "2 .", "3 .", "4 ."}) h.Add(line);
  EXPECT_EQ(h.Size(), 3u);  // empty and repeated lines are not kept; the oldest went
  EXPECT_EQ(h.Older("half"), "4 .");
  EXPECT_EQ(h.Older("4 ."), "3 .");
  EXPECT_EQ(h.Older("3 ."), "2 .");
  EXPECT_EQ(h.Older("2 ."), "2 .");  // the oldest stays
  EXPECT_EQ(h.Newer(), "3 .");
  EXPECT_EQ(h.Newer(), "4 .");
  EXPECT_EQ(h.Newer(), "half");
  EXPECT_EQ(h.Newer(), "half");
  h.Add("5 .");
  EXPECT_EQ(h.Older(""), "5 .");
}
