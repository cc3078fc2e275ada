// Parts of complex datasets, conjugates and complex datasets made of two real ones.
#include <gtest/gtest.h>

#include "AnalysisTestSupport.h"
#include "analysis/ComplexParts.h"

using namespace torven;

// Takes parts of a complex and a real dataset, conjugates one in place and joins two real ones,
// comparing names, columns and refusal codes. Parts come back as new two-column datasets, so one
// source serves every case.
TEST(ComplexParts, PartsOfComplexAndRealDatasets) {
  auto z = Complex({0, 1, 2}, {3, 0, -1}, {4, -2, 0}, "Z");
  struct Case {
    ComplexPart part;
    const char* name;
    std::vector<double> complexY, realY;  // of z, and of the real dataset r
  } cases[] = {
      {ComplexPart::Real, "Real(Y) of Z", {3, 0, -1}, {2, -5}},
      {ComplexPart::Imaginary, "Imag(Y) of Z", {4, -2, 0}, {0, 0}},
      {ComplexPart::Magnitude, "Magnitude of Z", {5, 2, 1}, {2, 5}},
      {ComplexPart::Phase, "Phase of Z", {std::atan2(4, 3), -M_PI / 2, M_PI}, {0, M_PI}},
  };
  // Real data acts as having a zero imaginary part: -5 gives magnitude 5 and phase π.
  auto r = Real({0, 1}, {2, -5}, "R");
  for (const Case& c : cases) {
    AnalysisResult made = TakePart(*z, c.part);
    EXPECT_EQ(made.made->GetName(), c.name);
    EXPECT_EQ(made.made->GetDimension(), 2);
    EXPECT_COLUMN_NEAR(Column(*made.made, 1), c.complexY, 1e-6);
    EXPECT_COLUMN_NEAR(Column(*TakePart(*r, c.part).made, 1), c.realY, 1e-6);
  }
  // This overwrites z, so it must follow the loop that reads its parts.
  ASSERT_EQ(Conjugate(*z), AnalysisCode::Ok);
  EXPECT_EQ(Column(*z, 2), (std::vector<double>{-4, 2, 0}));
  EXPECT_EQ(Conjugate(*r), AnalysisCode::NotComplex);
}

TEST(ComplexParts, MakeComplexTakesXAndBothParts) {
  // The x values differ, yet the two are joined: x comes from the first, and only the point counts
  // must match.
  auto re = Real({0, 1}, {1, 2}, "A"), im = Real({5, 6}, {3, 4}, "B");
  AnalysisResult r = MakeComplex(*re, *im);
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(r.made->GetName(), "Complex of A and B");
  EXPECT_EQ(Column(*r.made, 0), (std::vector<double>{0, 1}));
  EXPECT_EQ(Column(*r.made, 2), (std::vector<double>{3, 4}));
  EXPECT_EQ(MakeComplex(*re, *Real({0}, {0})).code, AnalysisCode::SizesDiffer);
  EXPECT_EQ(MakeComplex(*re, *Complex({0, 1}, {0, 0}, {0, 0})).code, AnalysisCode::Complex);
}
