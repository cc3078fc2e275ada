// Moving averages and Savitzky–Golay filters; the latter against scipy's savgol_filter
// (mode="interp"), computed once with:
//   python3 -c "import numpy as np; from scipy.signal import savgol_filter;
//     y = np.array([1,3,2,5,4,6,8,7,9,12,10,11,14,13,15.]);
//     print(savgol_filter(y, 7, 2, mode='interp'), savgol_filter(y, 5, 3, mode='interp'))"
#include <gtest/gtest.h>

#include "AnalysisTestSupport.h"
#include "analysis/Smoothing.h"

using namespace torven;

namespace {
// The expected columns below were computed from exactly these fifteen values, so changing one
// means running the scipy command again.
const std::vector<double> kY = {1, 3, 2, 5, 4, 6, 8, 7, 9, 12, 10, 11, 14, 13, 15};
}

TEST(Smoothing, SavitzkyGolayAgreesWithScipy) {
  auto d = Real(Range(0, 1, 15), kY, "N");
  struct Case {
    const char* rule;
    std::vector<double> expected;
  } cases[] = {
      {"7,2",
       {1.452381, 2.071429, 2.857143, 3.809524, 4.952381, 6.095238, 6.619048, 8.428571, 9.380952,
        9.904762, 11.28571, 11.80952, 12.71429, 13.71429, 14.80952}},
      {"5, 3",
       {1.214286, 2.142857, 3.285714, 3.714286, 4.857143, 6, 7.228571, 7.685714, 9.342857, 10.8,
        10.77143, 11.42857, 12.88571, 13.74286, 14.81429}},
  };
  for (const Case& c : cases) {
    SmoothRule rule;
    ASSERT_TRUE(ParseSmoothRule(c.rule, rule));
    AnalysisResult r = Smooth(*d, rule);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.made->GetName(), "Smooth of N");
    // The expected numbers carry only seven digits, so the match is to a tolerance.
    EXPECT_COLUMN_NEAR(Column(*r.made, 1), c.expected, 2e-5);
  }
  // A polynomial of the order passes unchanged, over a wide window too.
  std::vector<double> x = Range(-50, 1, 101), cubic;
  for (double v : x) cubic.push_back(0.001 * v * v * v - v);
  SmoothRule wide{51, 3};
  // A least-squares cubic through points of a cubic is that cubic, so even a window of 51 must
  // give the input back, ends included.
  EXPECT_COLUMN_NEAR(Column(*Smooth(*Real(x, cubic), wide).made, 1), cubic, 1e-3);
}

TEST(Smoothing, MovingAverageShrinksAtTheEndsAndSkipsMissingValues) {
  SmoothRule rule;
  ASSERT_TRUE(ParseSmoothRule("3", rule));
  // An order of -1 marks the moving average, as a rule without a second number gives it.
  EXPECT_EQ(rule.order, -1);
  auto d = Real({0, 1, 2, 3, 4}, {3, 6, 9, NAN, 0});
  AnalysisResult r = Smooth(*d, rule);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(Column(*r.made, 0), (std::vector<double>{0, 1, 2, 4}));
  // Neighbours are counted among the points kept: 9 and 0 become adjacent once the NAN is dropped.
  // Thus (3+6)/2 = 4.5, (3+6+9)/3 = 6, (6+9+0)/3 = 5 and (9+0)/2 = 4.5.
  EXPECT_COLUMN_NEAR(Column(*r.made, 1), (std::vector<double>{4.5, 6, 5, 4.5}), 1e-6);
  SmoothRule one{1, -1};
  EXPECT_EQ(Column(*Smooth(*Real({0}, {7}), one).made, 1), (std::vector<double>{7}));
  for (const char* bad : {"4", "0", "-3", "5,5", "5,-1", "3,1,2", "x", "", "5,11"})
    EXPECT_FALSE(ParseSmoothRule(bad, rule)) << bad;
  SmoothRule sg{7, 2};
  EXPECT_EQ(Smooth(*Real({0, 1, 2}, {0, 1, 2}), sg).code, AnalysisCode::TooFewPoints);
  // One point is also too few for a window of 7, so the complex check has to come first.
  EXPECT_EQ(Smooth(*Complex({0}, {0}, {0}), sg).code, AnalysisCode::Complex);
}
