// Sorting, swapping, joining and pruning points.
#include <gtest/gtest.h>

#include "AnalysisTestSupport.h"
#include "analysis/Reorder.h"

using namespace torven;

TEST(Reorder, SortIsStableByXWithMissingXLastAndSwapExchanges) {
  auto d = Real({3, 1, NAN, 1, 2}, {30, 10, 99, 11, 20});
  ASSERT_EQ(SortByX(*d), AnalysisCode::Ok);
  const std::vector<double> x = Column(*d, 0);
  EXPECT_EQ(std::vector<double>(x.begin(), x.begin() + 4), (std::vector<double>{1, 1, 2, 3}));
  EXPECT_TRUE(std::isnan(x[4]));
  EXPECT_EQ(Column(*d, 1), (std::vector<double>{10, 11, 20, 30, 99}));  // equal x keep order
  // Signs, infinities and zeros of both signs (equal, so kept in their order).
  auto e = Real({0.5, -INFINITY, 0, -2, INFINITY, -0.0, NAN, -1e-30, 1e30, -0.0},
                {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_EQ(SortByX(*e), AnalysisCode::Ok);
  EXPECT_EQ(Column(*e, 1), (std::vector<double>{1, 3, 7, 2, 5, 9, 0, 8, 4, 6}));
  EXPECT_TRUE(Real({1, 2}, {0, 0})->IsSortedByX());
  auto s = Real({1, 2}, {5, 6});
  ASSERT_EQ(SwapXY(*s), AnalysisCode::Ok);
  EXPECT_EQ(Column(*s, 0), (std::vector<double>{5, 6}));
  EXPECT_EQ(s->GetExtrema()[1], 6.0f);  // extrema follow
  auto z = Complex({0}, {1}, {2});
  EXPECT_EQ(SortByX(*z), AnalysisCode::Complex);
  EXPECT_EQ(SwapXY(*z), AnalysisCode::Complex);
}

TEST(Reorder, JoinAndPrune) {
  auto a = Real({0, 1}, {0, 1}, "A"), b = Real({5}, {7}, "B");
  AnalysisResult r = Join(*a, *b);
  EXPECT_EQ(r.made->GetName(), "Join of A and B");
  EXPECT_EQ(Column(*r.made, 1), (std::vector<double>{0, 1, 7}));
  struct Case {
    const char* rule;
    std::vector<double> kept;  // y of the points kept
  } cases[] = {{"2", {0, 2, 4}},
               {"1", {0, 1, 2, 3, 4}},
               {" 10 ", {0}},
               {"Visible", {1, 2}},
               {"missing", {0, 1, 3, 4}}};
  auto d = Real({0, 1, 2, 3, 4}, {0, 1, 2, 3, 4});
  d->GetPoints()[5] = NAN;  // y of point 2
  for (const Case& c : cases) {
    PruneRule rule;
    ASSERT_TRUE(ParsePruneRule(c.rule, rule)) << c.rule;
    rule.xmin = 0.5, rule.xmax = 2.5;
    std::vector<double> y = Column(*Prune(*d, rule).made, 1);
    for (double& v : y)
      if (std::isnan(v)) v = 2;  // the missing value of point 2
    EXPECT_EQ(y, c.kept) << c.rule;
  }
  PruneRule rule;
  for (const char* bad : {"0", "-1", "", "x", "1.5", "every"})
    EXPECT_FALSE(ParsePruneRule(bad, rule)) << bad;
}

TEST(Reorder, ErrorBarsGoWhereTheirPointsGo) {
  auto d = Real({3, 1, 2}, {30, 10, 20}, "D");
  d->SetErrors({{}, {}, {0.3f, 0.1f, 0.2f}, {3, 1, 2}});
  ASSERT_EQ(SortByX(*d), AnalysisCode::Ok);
  EXPECT_EQ(d->Errors().yLow, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(d->Errors().yHigh, (std::vector<float>{1, 2, 3}));
  PruneRule every2;
  every2.kind = PruneRule::EveryNth;
  every2.n = 2;
  AnalysisResult pruned = Prune(*d, every2);
  EXPECT_EQ(pruned.made->Errors().yHigh, (std::vector<float>{1, 3}));
  // Joined with a dataset without bars: its points get bars of 0.
  auto b = Real({5}, {7}, "B");
  AnalysisResult joined = Join(*d, *b);
  EXPECT_EQ(joined.made->Errors().yHigh, (std::vector<float>{1, 2, 3, 0}));
  EXPECT_FALSE(joined.made->Errors().HasX());
  ASSERT_EQ(SwapXY(*d), AnalysisCode::Ok);  // y's bars become x's
  EXPECT_FALSE(d->Errors().HasY());
  EXPECT_EQ(d->Errors().xHigh, (std::vector<float>{1, 2, 3}));
  // A copy (what undo keeps) has them, and swapping contents brings them back.
  std::unique_ptr<Dataset> copy = d->Clone();
  EXPECT_EQ(copy->Errors(), d->Errors());
  std::unique_ptr<Dataset> spilled = d->SpilledClone();
  ASSERT_TRUE(spilled);
  RealDataset other(3, "O", "");
  ASSERT_TRUE(other.SwapContents(*spilled));
  EXPECT_EQ(other.Errors(), d->Errors());
}
