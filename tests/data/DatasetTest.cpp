// Datasets: extrema, nearest point, range queries, fills, copies and capacities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "AddressSpaceCap.h"
#include "data/Dataset.h"
#include "data/LevelOfDetail.h"

using namespace torven;

namespace {

// A real dataset with the given x values and y = 10·x, extrema computed.
std::unique_ptr<RealDataset> MakeReal(const std::vector<float>& xs) {
  auto d = std::make_unique<RealDataset>(static_cast<int>(xs.size()), "D", "");
  for (std::size_t i = 0; i < xs.size(); ++i) {
    d->GetPoints()[2 * i] = xs[i];
    d->GetPoints()[2 * i + 1] = 10 * xs[i];
  }
  d->ComputeExtrema();
  return d;
}

}  // namespace

TEST(Dataset, ConstructionZeroFillsPointsAndExtrema) {
  ComplexDataset c(4, "name", "line\n");
  EXPECT_EQ(c.GetPointCount(), 4);
  EXPECT_EQ(c.GetDimension(), 3);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(c.GetPoints()[i], 0.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.GetExtrema()[i], 0.0f);
  EXPECT_EQ(c.GetName(), "name");
  EXPECT_EQ(c.GetHeader(), "line\n");
}

TEST(Dataset, ComputeExtremaPerComponentIgnoringNaN) {
  ComplexDataset c(3, "c", "");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {1, -2, 7, 3, nan, -1, -4, 5, nan};
  std::copy(std::begin(values), std::end(values), c.GetPoints());
  EXPECT_EQ(c.ComputeExtrema(), 3);
  const float expected[] = {-4, 3, -2, 5, -1, 7};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.GetExtrema()[i], expected[i]) << i;

  // A missing first value, infinities, and a column with no finite value at all.
  const float inf = INFINITY;
  const float gaps[] = {nan, inf, nan, 2, -inf, nan, 4, 1, nan};
  std::copy(std::begin(gaps), std::end(gaps), c.GetPoints());
  c.ComputeExtrema();
  const float spans[] = {2, 4, 1, 1, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.GetExtrema()[i], spans[i]) << i;
  EXPECT_EQ(c.FindNearest(0), 1);  // the point without x is never the nearest
}

TEST(Dataset, OnePointAnswersEveryQueryWithThatPoint) {
  auto d = MakeReal({2.5f});
  EXPECT_EQ(d->GetExtrema()[0], 2.5f);
  EXPECT_EQ(d->GetExtrema()[1], 2.5f);
  EXPECT_EQ(d->GetExtrema()[2], 25.0f);
  EXPECT_EQ(d->GetExtrema()[3], 25.0f);
  for (float x : {-100.0f, 2.5f, 1e9f}) EXPECT_EQ(d->FindNearest(x), 0);
  int first = -1, last = -1;
  ASSERT_TRUE(d->GetRange(2.0f, 3.0f, first, last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  EXPECT_FALSE(d->GetRange(3.0f, 4.0f, first, last));
}

TEST(Dataset, FindNearestPrefersTheEarlierPointOnATieAndNeedsNoOrder) {
  auto d = MakeReal({5, 1, 3, 0, 3});
  EXPECT_EQ(d->FindNearest(2), 1);  // 1 and 3 are both 1 away
  EXPECT_EQ(d->FindNearest(3), 2);
  EXPECT_EQ(d->FindNearest(-7), 3);
  EXPECT_EQ(d->FindNearest(4.9f), 0);
}

TEST(Dataset, GetRangeCases) {
  struct Case {
    std::vector<float> xs;
    float a, b;
    bool visible;
    int first, last;
  } cases[] = {
      {{0, 1}, 0.4f, 0.6f, true, 1, 0},        // between two points: an empty run
      {{0, 1, 2, 3}, -5, 5, true, 0, 3},        // the whole extent
      {{0, 1, 2, 3, 4}, 0.5f, 3.5f, true, 1, 3},
      {{0, 1, 2, 3, 4}, 1, 3, true, 1, 3},      // end points that are points
      {{0, 1, 2}, 5, 6, false, 0, 0},           // right of the data
      {{0, 1, 2}, -6, -5, false, 0, 0},         // left of the data
  };
  for (const Case& c : cases) {
    auto d = MakeReal(c.xs);
    int first = -1, last = -1;
    EXPECT_EQ(d->GetRange(c.a, c.b, first, last), c.visible) << c.a << " " << c.b;
    if (c.visible) {
      EXPECT_EQ(first, c.first) << c.a << " " << c.b;
      EXPECT_EQ(last, c.last) << c.a << " " << c.b;
    }
  }
}

// A script may write lent points at any time: while they are lent, x's order and the summary
// are not trusted; when the last loan ends they are learnt from the points as they stand,
// and the extrema stay what they were until asked for.
TEST(Dataset, LentPointsAreSearchedAndSummarisedAsTheyStandWhenGivenBack) {
  RealDataset d(300, "D", "");
  float* p = d.GetPoints();
  for (int i = 0; i < 300; ++i) p[2 * i] = static_cast<float>(i), p[2 * i + 1] = 1;
  d.ComputeExtrema();
  ASSERT_TRUE(d.IsSortedByX() && d.SummaryOfY());
  d.Lend();
  d.Lend();
  EXPECT_FALSE(d.IsSortedByX());
  EXPECT_EQ(d.SummaryOfY(), nullptr);
  p[2 * 250 + 1] = 9;  // written while lent
  p[0] = 400;          // x out of order: the nearest to 399 is found by a scan
  EXPECT_EQ(d.FindNearest(399.0f), 0);
  d.GiveBack();
  EXPECT_FALSE(d.IsSortedByX());  // still lent once
  d.GiveBack();
  EXPECT_FALSE(d.IsSortedByX());  // learnt: x is out of order now
  EXPECT_EQ(d.GetExtrema()[1], 299.0f);
  EXPECT_EQ(d.GetExtrema()[3], 1.0f);
  d.Lend();
  p[0] = -1;  // back in order
  d.GiveBack();
  ASSERT_TRUE(d.IsSortedByX() && d.SummaryOfY());
  const auto range = d.SummaryOfY()->Range(d.GetPoints(), 0, 299);
  EXPECT_EQ(range.high, 9.0f);
  EXPECT_EQ(d.GetExtrema()[0], 0.0f);
  d.GiveBack();  // no loan left: nothing happens
  EXPECT_TRUE(d.IsSortedByX());
}

TEST(Dataset, OverlapsIsSymmetricInItsBounds) {
  auto d = MakeReal({2, 3, 4});
  for (auto [a, b, expected] : {std::tuple{1.0f, 5.0f, true}, {5.0f, 4.0f, true},
                                {0.0f, 1.0f, false}, {4.5f, 9.0f, false}, {4.0f, 9.0f, true}}) {
    EXPECT_EQ(d->Overlaps(a, b), expected) << a << " " << b;
    EXPECT_EQ(d->Overlaps(b, a), expected) << b << " " << a;
  }
}

TEST(Dataset, WithoutPointsNoQueryReadsAPoint) {
  RealDataset d(0, "empty", "");
  EXPECT_EQ(d.ComputeExtrema(), 0);
  EXPECT_EQ(d.FindNearest(1), -1);
  int first = 7, last = 7;
  EXPECT_FALSE(d.GetRange(-1, 1, first, last));
  EXPECT_EQ(first, 7);
  EXPECT_TRUE(d.Overlaps(-1, 1));  // against its zero extrema
  EXPECT_FALSE(d.Overlaps(1, 2));
  EXPECT_EQ(d.Clone()->GetPointCount(), 0);
}

TEST(Dataset, CloneCopiesPointsAndStaleExtrema) {
  ComplexDataset c(2, "c", "h\n");
  float* p = c.GetPoints();
  p[0] = 1, p[1] = 2, p[2] = 3, p[3] = 4, p[4] = 5, p[5] = 6;
  c.ComputeExtrema();
  p[0] = -100;  // changed without ComputeExtrema
  std::unique_ptr<Dataset> copy = c.Clone();
  ASSERT_TRUE(copy);
  EXPECT_NE(dynamic_cast<ComplexDataset*>(copy.get()), nullptr);
  EXPECT_EQ(copy->GetName(), "c");
  EXPECT_EQ(copy->GetHeader(), "h\n");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(copy->GetPoints()[i], p[i]);
  EXPECT_EQ(copy->GetExtrema()[0], 1.0f);
  EXPECT_NE(copy->GetPoints(), c.GetPoints());
}

TEST(Dataset, FillOperations) {
  const float x[] = {1, 2, 3};
  const float other[] = {10, 11, 20, 21, 30, 31};
  ComplexDataset c(4, "c", "");
  c.SetColumns(x, other, 3);
  EXPECT_EQ(std::vector<float>(c.GetPoints(), c.GetPoints() + 12),
            (std::vector<float>{1, 10, 11, 2, 20, 21, 3, 30, 31, 0, 0, 0}));
  c.SetColumnsAt(x, other, 2, 3);  // sources read from their start
  EXPECT_EQ(std::vector<float>(c.GetPoints() + 6, c.GetPoints() + 12),
            (std::vector<float>{1, 10, 11, 2, 20, 21}));
  RealDataset r(3, "r", "");
  const float rows[] = {7, 8, 9, 10};
  r.SetRows(rows, 1, 2);
  EXPECT_EQ(std::vector<float>(r.GetPoints(), r.GetPoints() + 6),
            (std::vector<float>{0, 0, 7, 8, 9, 10}));
  r.SetRows(rows, 2, 3);  // would run past the end: refused
  EXPECT_EQ(r.GetPoints()[4], 9.0f);
}

TEST(Dataset, NameAndHeaderAreCutToTheirCapacityAtACharacterBoundary) {
  std::string name(253, 'a');
  name += "\xc3\xa9";  // é: would end at byte 255
  RealDataset d(1, name, std::string(5000, 'h'));
  EXPECT_EQ(d.GetName(), std::string(253, 'a'));
  EXPECT_EQ(d.GetHeader().size(), DATASET_HEADER_MAX);
}

TEST(DatasetDeathTest, MemoryThatCannotBeHadIsRefusedAndTheProgramGoesOn) {
  // In a child process with 1 GiB of address space left: 200 million complex points (2.4 GB)
  // do not fit; ten points do.
  auto allocateTooMuch = [] {
    CapAddressSpace(std::size_t(1) << 30);
    const bool refused = NewDataset<ComplexDataset>(200'000'000, "huge", "") == nullptr;
    RealDataset direct(200'000'000, "direct", "");
    const bool empty = direct.LacksMemory() && direct.GetPointCount() == 0;
    auto small = NewDataset<RealDataset>(10, "small", "");
    const bool goesOn = small && small->GetPointCount() == 10 && !small->LacksMemory();
    std::exit(refused && empty && goesOn ? 0 : 3);
  };
  EXPECT_EXIT(allocateTooMuch(), ::testing::ExitedWithCode(0), "");
}

TEST(Dataset, TheSearchForSortedXFindsWhatTheScanFinds) {
  // Sorted x with runs of equal values and values close enough to round to equal distances.
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    int n = 1 + trial % 40;
    std::vector<float> xs(n);
    float x = -5;
    for (float& v : xs) {
      int step = random() % 4;
      x += step == 0 ? 0.0f : step == 1 ? 1e-7f : static_cast<float>(random() % 100) / 37;
      v = x;
    }
    auto d = MakeReal(xs);
    ASSERT_TRUE(d->IsSortedByX());
    for (int q = 0; q < 50; ++q) {
      float value = xs[random() % n] + static_cast<float>(static_cast<int>(random() % 200) - 100) / 91;
      if (q % 5 == 0) value = xs[random() % n];
      ASSERT_EQ(d->FindNearest(value), d->FindNearestByScan(value)) << trial << " " << value;
    }
  }
  auto unsorted = MakeReal({3, 1, 2});
  EXPECT_FALSE(unsorted->IsSortedByX());
  auto withNaN = MakeReal({1, NAN, 3});
  EXPECT_FALSE(withNaN->IsSortedByX());
  EXPECT_EQ(withNaN->FindNearest(2.9f), 2);
}

TEST(Dataset, PairsAndTriplesAgreeOnExtremaOrderAndSummary) {
  // Points of two values are read two at a time; points of three, one at a time. The same
  // x and y in both kinds give the same extrema, order and summary of y, with missing values
  // and infinities anywhere (at block edges, in the last point of an odd count), x in order
  // or not.
  std::mt19937 random(71);
  for (int n : {1, 2, 3, 63, 64, 65, 127, 128, 129, 1000, 4097}) {
    for (int variant = 0; variant < 9; ++variant) {
      torven::RealDataset real(n, "R", "");
      torven::ComplexDataset complex(n, "C", "");
      for (int i = 0; i < n; ++i) {
        float x = static_cast<float>(i / 3), y = static_cast<float>(random() % 1000) / 7;
        const int r = static_cast<int>(random() % 200);
        if (variant >= 2 && r == 0) y = NAN;
        if (variant >= 3 && r == 1) y = -INFINITY;
        if (variant == 4 && i == n - 1) x = NAN;
        if (variant == 5 && i == n / 2) x = -1;
        if (variant == 6 && i == n - 1) x = INFINITY;
        if (variant == 7 && i == 3) x = -1;
        if (variant == 8 && i == 2) x = -1;
        real.GetPoints()[2 * i] = complex.GetPoints()[3 * i] = x;
        real.GetPoints()[2 * i + 1] = complex.GetPoints()[3 * i + 1] = y;
      }
      if (variant == 1) real.GetPoints()[1] = complex.GetPoints()[1] = INFINITY;
      real.ComputeExtrema();
      complex.ComputeExtrema();
      const std::string where = std::to_string(n) + " points, variant " + std::to_string(variant);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(real.GetExtrema()[k], complex.GetExtrema()[k]) << where;
      ASSERT_EQ(real.IsSortedByX(), complex.IsSortedByX()) << where;
      EXPECT_EQ(real.IsSortedByX(),
                variant < 4 || (variant == 5 && n == 1) || (variant == 7 && n <= 3) ||
                    (variant == 8 && n <= 2))
          << where;
      if (!real.IsSortedByX()) continue;
      ASSERT_TRUE(real.SummaryOfY() && complex.SummaryOfY()) << where;
      for (int round = 0; round < 50; ++round) {
        int a = random() % n, b = random() % n;
        if (a > b) std::swap(a, b);
        const auto p = real.SummaryOfY()->Range(real.GetPoints(), a, b);
        const auto q = complex.SummaryOfY()->Range(complex.GetPoints(), a, b);
        ASSERT_EQ(p.finite, q.finite) << where << ": " << a << " … " << b;
        if (p.finite)
          EXPECT_TRUE(p.low == q.low && p.high == q.high) << where << ": " << a << " … " << b;
      }
    }
  }
}

TEST(Dataset, ASpilledCopyTradesPlacesWithTheDatasetInMemory) {
  setenv("XDG_CACHE_HOME", ::testing::TempDir().c_str(), 1);
  torven::RealDataset a(3, "A", ""), b(5, "B", "");
  for (int i = 0; i < 6; ++i) a.GetPoints()[i] = static_cast<float>(i);
  for (int i = 0; i < 10; ++i) b.GetPoints()[i] = static_cast<float>(-i);
  a.ComputeExtrema();
  std::unique_ptr<torven::Dataset> spilled = a.SpilledClone();
  ASSERT_TRUE(spilled && spilled->IsSpilled());
  EXPECT_EQ(spilled->GetPoints(), nullptr);
  EXPECT_LT(spilled->Bytes(), a.Bytes());
  EXPECT_TRUE(spilled->SamePoints(a) && a.SamePoints(*spilled));
  a.GetPoints()[5] = 7;
  EXPECT_FALSE(spilled->SamePoints(a));
  // Different point counts: b takes a's three points, the file b's five.
  ASSERT_TRUE(b.SwapContents(*spilled));
  ASSERT_EQ(b.GetPointCount(), 3);
  EXPECT_EQ(b.GetName(), "A");
  EXPECT_EQ(b.GetPoints()[5], 5.0f);
  EXPECT_EQ(b.GetExtrema()[3], 5.0f);
  EXPECT_EQ(spilled->GetPointCount(), 5);
  EXPECT_TRUE(spilled->IsSpilled());
  ASSERT_TRUE(spilled->SwapContents(b));
  ASSERT_EQ(b.GetPointCount(), 5);
  EXPECT_EQ(b.GetPoints()[9], -9.0f);
  EXPECT_FALSE(b.IsSpilled());
}

// Points added at the end leave a dataset as if it had been made whole with them: extrema,
// the order of x and the summary of y; growing in chunks of every size, through NaN, a step
// back in x, and a column with no finite value until late.
TEST(Dataset, AppendedPointsAreAsIfReadWhole) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-100, 100);
  for (int run = 0; run < 40; ++run) {
    RealDataset grown(0, "g", "");
    std::vector<float> all;
    float x = 0;
    for (int chunk = 0; chunk < 12; ++chunk) {
      const int count = static_cast<int>(random() % (chunk % 3 == 0 ? 5000 : 70));
      std::vector<float> add;
      for (int i = 0; i < count; ++i) {
        x += (run % 5 == 0 && random() % 500 == 0) ? -3.0f : 0.5f;  // now and then a step back
        float y = value(random);
        if (random() % 97 == 0) y = NAN;
        if (run % 7 == 0 && chunk < 6) y = NAN;  // no finite y at first
        add.push_back(x);
        add.push_back(y);
      }
      ASSERT_TRUE(grown.AppendPoints(add.data(), count));
      all.insert(all.end(), add.begin(), add.end());
    }
    const int n = static_cast<int>(all.size() / 2);
    RealDataset whole(n, "w", "");
    if (n) std::memcpy(whole.GetPoints(), all.data(), all.size() * sizeof(float));
    whole.ComputeExtrema();
    ASSERT_EQ(grown.GetPointCount(), n);
    EXPECT_EQ(std::memcmp(grown.GetPoints(), whole.GetPoints(), all.size() * sizeof(float)), 0);
    EXPECT_EQ(std::vector<float>(grown.GetExtrema(), grown.GetExtrema() + 4),
              std::vector<float>(whole.GetExtrema(), whole.GetExtrema() + 4))
        << run;
    ASSERT_EQ(grown.IsSortedByX(), whole.IsSortedByX()) << run;
    if (!whole.IsSortedByX()) continue;
    ASSERT_TRUE(grown.SummaryOfY() && whole.SummaryOfY());
    for (int a = 0; a < n; a += 611) {
      const int b = std::min(n - 1, a + static_cast<int>(random() % 20000));
      const auto p = grown.SummaryOfY()->Range(grown.GetPoints(), a, b);
      const auto q = whole.SummaryOfY()->Range(whole.GetPoints(), a, b);
      EXPECT_TRUE(p.finite == q.finite && (!p.finite || (p.low == q.low && p.high == q.high))) << run << " " << a;
    }
  }
  // What cannot grow so says so and stays as it is.
  ComplexDataset complex(2, "c", "");
  const float one[2] = {1, 2};
  EXPECT_FALSE(complex.AppendPoints(one, 1));
  EXPECT_EQ(complex.GetPointCount(), 2);
}
