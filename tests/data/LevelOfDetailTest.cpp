// The min/max summary answers as a scan of the points would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "data/LevelOfDetail.h"

namespace torven {
namespace {

TEST(LevelOfDetail, RangesAndLastOutsideMatchAScan) {
  // Sizes around whole blocks of each level; values with long flat stretches (whole blocks
  // on one value) or changing at every point, missing values and infinities; runs starting
  // and ending anywhere, often next to the edge of a block.
  std::mt19937 random(20261217);
  for (int n : {1, 63, 64, 65, 4095, 4096, 4097, 300000, 300001}) {
    const int changes = n % 2 ? 10000 : 30;  // in 10000 points
    std::vector<float> points(2 * n);
    float y = 0;
    for (int i = 0; i < n; ++i) {
      const int r = random() % 10000;
      if (r < changes)
        y = static_cast<float>(random() % 5) + (n % 2 ? (random() % 1000) / 1e3f : 0);
      points[2 * i] = static_cast<float>(i);
      points[2 * i + 1] = r == 0 ? NAN : r == 1 ? INFINITY : r < 3 ? -INFINITY : y;
    }
    LevelOfDetail summary;
    ASSERT_TRUE(summary.Build(points.data(), n, 2, 1));
    for (int round = 0; round < 300; ++round) {
      int a = random() % n, b = random() % n;
      if (round % 3 == 0) b = std::min(n - 1, a + static_cast<int>(random() % 200));
      if (a > b) std::swap(a, b);
      const int edges[] = {-2, -1, 0, 1};
      if (round % 2) {
        const int blocks = 1 << (6 * (1 + random() % 2));
        a = std::clamp(a / blocks * blocks + edges[random() % 4], 0, n - 1);
        b = std::clamp(a + (1 + static_cast<int>(random() % 3)) * blocks + edges[random() % 4], a,
                       n - 1);
      }
      float low = INFINITY, high = -INFINITY;
      bool finite = true;
      for (int i = a; i <= b; ++i) {
        const float v = points[2 * i + 1];
        finite = finite && std::isfinite(v);
        if (std::isfinite(v)) low = std::min(low, v), high = std::max(high, v);
      }
      const LevelOfDetail::Extent extent = summary.Range(points.data(), a, b);
      ASSERT_EQ(extent.finite, finite) << n << ": " << a << " … " << b;
      if (finite) {
        EXPECT_EQ(extent.low, low) << n << ": " << a << " … " << b;
        EXPECT_EQ(extent.high, high) << n << ": " << a << " … " << b;
      }
      // The band [1, 2] and a band of one value.
      for (float bandLow : {1.0f, 3.0f}) {
        const float bandHigh = bandLow == 1 ? 2 : bandLow;
        auto inside = [&](float lo, float hi) { return lo >= bandLow && hi <= bandHigh; };
        int expected = b;
        while (expected >= a && std::isfinite(points[2 * expected + 1]) &&
               inside(points[2 * expected + 1], points[2 * expected + 1]))
          --expected;
        EXPECT_EQ(summary.LastOutside(points.data(), a, b, inside), expected)
            << n << ": " << a << " … " << b << " in " << bandLow << " … " << bandHigh;
      }
    }
  }
}

TEST(LevelOfDetail, SummaryCostsAFewPercentOfThePoints) {
  const int n = 1 << 20;
  std::vector<float> points(2 * n, 1.0f);
  LevelOfDetail summary;
  ASSERT_TRUE(summary.Build(points.data(), n, 2, 1));
  EXPECT_LT(summary.Bytes(), points.size() * sizeof(float) / 25);
}

}  // namespace
}  // namespace torven
