// Histograms of y values: counts, ranges, widths and edges.
#include <gtest/gtest.h>

#include "AnalysisTestSupport.h"
#include "analysis/Histogram.h"

using namespace torven;

TEST(Histogram, CountsOverTheExtremaOrAGivenRangeOrWidth) {
  auto d = Real(Range(0, 1, 8), {0, 1, 1, 2, 3, 3, 3, NAN}, "H");
  struct Case {
    const char* rule;
    std::vector<double> centres, counts;
  } cases[] = {
      {"3", {0.5, 1.5, 2.5}, {1, 2, 4}},  // the maximum falls in the last bin
      {"2,0,4", {1, 3}, {3, 4}},
      {"2,1,", {1.5, 2.5}, {2, 4}},                        // a minimum only: 0 is outside
      {"1.0", {0.5, 1.5, 2.5}, {1, 2, 4}},                 // a width: 3 bins from 0 to 3
      {"0.5,,2", {0.25, 0.75, 1.25, 1.75}, {1, 0, 2, 1}},  // 2 is the closed end: counted
      // A width that does not divide the range: a fifth bin takes the rest, up to 3.5.
      {"0.7", {0.35, 1.05, 1.75, 2.45, 3.15}, {1, 2, 1, 0, 3}},
  };
  for (const Case& c : cases) {
    BinRule rule;
    ASSERT_TRUE(ParseBinRule(c.rule, rule)) << c.rule;
    AnalysisResult r = Bin(*d, rule);
    ASSERT_TRUE(r.Ok()) << c.rule;
    EXPECT_EQ(r.made->GetName(), "Bin of H");
    EXPECT_EQ(r.skipped, 1);
    EXPECT_COLUMN_NEAR(Column(*r.made, 0), c.centres, 1e-6);
    EXPECT_COLUMN_NEAR(Column(*r.made, 1), c.counts, 0);
  }
  // One value: one bin around it.
  BinRule one;
  ASSERT_TRUE(ParseBinRule("1", one));
  AnalysisResult r = Bin(*Real({0, 1}, {5, 5}), one);
  EXPECT_COLUMN_NEAR(Column(*r.made, 1), (std::vector<double>{2}), 0);
  BinRule rule;
  for (const char* bad : {"0", "-2", "x", "3,a", "1,2,3,4", "", "20000000"})
    EXPECT_FALSE(ParseBinRule(bad, rule)) << bad;
  ASSERT_TRUE(ParseBinRule("2,5,1", rule));
  EXPECT_EQ(Bin(*d, rule).code, AnalysisCode::BadParameter);  // min above max
}
