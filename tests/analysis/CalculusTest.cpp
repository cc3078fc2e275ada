// Derivatives and areas against closed forms.
#include <gtest/gtest.h>

#include "AnalysisTestSupport.h"
#include "analysis/Calculus.h"

using namespace torven;

TEST(Calculus, DerivativeOfPolynomialsAndUnevenSpacing) {
  // y = x²: central differences are exact inside (2x), one-sided at the ends.
  auto square = Real({0, 1, 2, 3}, {0, 1, 4, 9}, "SQ");
  AnalysisResult r = Derivative(*square);
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(r.made->GetName(), "Deriv of SQ");
  EXPECT_COLUMN_NEAR(Column(*r.made, 1), (std::vector<double>{1, 2, 4, 5}), 1e-6);
  // Unevenly spaced, falling x: y = 3x + 1 gives 3 everywhere.
  auto line = Real({5, 4.5, 2, 1.75, -3}, {16, 14.5, 7, 6.25, -8});
  EXPECT_COLUMN_NEAR(Column(*Derivative(*line).made, 1), (std::vector<double>(5, 3.0)), 1e-5);
  // Two points, NaN left out, and what is refused.
  auto gap = Real({0, 1, 2}, {0, NAN, 4});
  r = Derivative(*gap);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_COLUMN_NEAR(Column(*r.made, 1), (std::vector<double>{2, 2}), 1e-6);
  EXPECT_EQ(Derivative(*Real({1}, {1})).code, AnalysisCode::TooFewPoints);
  EXPECT_EQ(Derivative(*Real({0, 1, 1}, {0, 1, 2})).code, AnalysisCode::NotMonotonic);
  EXPECT_EQ(Derivative(*Real({0, 2, 1}, {0, 1, 2})).code, AnalysisCode::NotMonotonic);
  EXPECT_EQ(Derivative(*Complex({0, 1}, {0, 1}, {0, 0})).code, AnalysisCode::Complex);
}

TEST(Calculus, CumulativeAreaAndTheAreaOfAView) {
  // ∫ 2x dx = x² exactly by trapezoids on a line.
  auto line = Real(Range(0, 0.5, 5), {0, 1, 2, 3, 4}, "L");
  AnalysisResult r = CumulativeArea(*line);
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(r.made->GetName(), "Area of L");
  EXPECT_COLUMN_NEAR(Column(*r.made, 1), (std::vector<double>{0, 0.25, 1, 2.25, 4}), 1e-6);
  EXPECT_NEAR(AreaBetween(*line, 0.5, 1.5), 2.0, 1e-9);  // x² from 0.5 to 1.5
  EXPECT_NEAR(AreaBetween(*line, 5, 6), 0.0, 0);
  // sin over [0, π] is 2 (to the trapezoid error of 1000 steps).
  std::vector<double> x = Range(0, M_PI / 1000, 1001), y;
  for (double v : x) y.push_back(std::sin(v));
  r = CumulativeArea(*Real(x, y));
  EXPECT_NEAR(Column(*r.made, 1).back(), 2.0, 2e-6);
  // One point: an area of 0; a missing value is left out.
  EXPECT_COLUMN_NEAR(Column(*CumulativeArea(*Real({3}, {7})).made, 1), (std::vector<double>{0}), 0);
  r = CumulativeArea(*Real({0, 1, 2}, {1, NAN, 1}));
  EXPECT_EQ(r.skipped, 1);
  EXPECT_COLUMN_NEAR(Column(*r.made, 1), (std::vector<double>{0, 2}), 1e-9);
}
