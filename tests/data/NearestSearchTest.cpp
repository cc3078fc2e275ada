// The nearest point through sorted x is the point a scan of every point finds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "data/NearestSearch.h"

namespace {

// Checks that a search built once over a dataset's x values returns the same index as the
// dataset's own lookup. Datasets of 1 to 60 points rotate through tied, widely spread, special and
// missing x, and each is queried with extremes, its own x values and values in between.
TEST(NearestSearch, FindsWhatTheScanFindsWhateverTheOrderOfX) {
  std::mt19937 random(29);
  const float specials[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1e30f, -1e30f, 3e-39f};
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + static_cast<int>(random() % 60);
    const int kind = round % 4;  // few values (ties), wide spread, specials, all missing
    torven::RealDataset d(n, "D", "");
    for (int i = 0; i < n; ++i) {
      float x = static_cast<float>(random() % 7) - 3;
      if (kind == 1) x = std::ldexp(static_cast<float>(random() % 1000) - 500, random() % 40 - 20);
      if (kind == 2 && random() % 3 == 0) x = specials[random() % 8];
      if (kind == 3) x = NAN;
      d.GetPoints()[2 * i] = x;
      // y carries the point's index, so it plays no part in how near a point is.
      d.GetPoints()[2 * i + 1] = static_cast<float>(i);
    }
    // The points were written straight into the buffer, so this pass comes before the search is
    // built and the sort order is asked.
    d.ComputeExtrema();
    const torven::NearestSearch search(d);
    std::vector<float> queries = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 2.5f, -3.5f, 1e35f};
    for (int i = 0; i < n; ++i) queries.push_back(d.GetPoints()[2 * i]);
    // Multiples of 1/128 from -7.8125 to 7.8125 are exact floats, so 64/128 = 0.5 lies exactly
    // between x = 0 and x = 1 and tests the tie.
    for (int q = 0; q < 20; ++q)
      queries.push_back(static_cast<float>(static_cast<int>(random() % 2001) - 1000) / 128);
    for (float x : queries) {
      const int expected = d.IsSortedByX() ? d.FindNearest(x) : d.FindNearestByScan(x);
      ASSERT_EQ(search.Find(x), expected) << "round " << round << ", x " << x;
    }
  }
}

}  // namespace
