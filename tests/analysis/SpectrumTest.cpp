// Fourier transforms against closed forms: a cosine's two lines, round trips, spacing.
#include <gtest/gtest.h>

#include "AnalysisTestSupport.h"
#include "analysis/Spectrum.h"

using namespace torven;

TEST(Spectrum, ACosineGivesTwoLinesAtItsFrequency) {
  // 16 points at dx = 0.25 s of cos(2π·0.5·t) + 2: frequencies k/(16·0.25) = k/4 Hz.
  std::vector<double> t = Range(0, 0.25, 16), y;
  for (double v : t) y.push_back(std::cos(2 * M_PI * 0.5 * v) + 2);
  auto d = Real(t, y, "S");
  AnalysisResult r = ForwardFft(*d);
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(r.made->GetName(), "FFT of S");
  EXPECT_EQ(r.made->GetDimension(), 3);
  EXPECT_COLUMN_NEAR(Column(*r.made, 0), Range(0, 0.25, 16), 1e-6);
  std::vector<double> re(16, 0.0), im(16, 0.0);
  re[0] = 32, re[2] = 8, re[14] = 8;  // the mean, and 0.5 Hz at k = 2 and n − 2
  EXPECT_COLUMN_NEAR(Column(*r.made, 1), re, 1e-4);
  EXPECT_COLUMN_NEAR(Column(*r.made, 2), im, 1e-4);
  // Magnitude and power up to the Nyquist frequency.
  AnalysisResult m = AmplitudeSpectrum(*d, false), p = AmplitudeSpectrum(*d, true);
  EXPECT_EQ(m.made->GetName(), "Magnitude spectrum of S");
  EXPECT_EQ(m.made->GetPointCount(), 9);
  EXPECT_NEAR(Column(*m.made, 1)[2], 8, 1e-4);
  EXPECT_NEAR(Column(*p.made, 1)[2], 64, 1e-3);
  // The inverse gives the signal back (x as j / (n·df) = the original times).
  AnalysisResult back = InverseFft(*r.made);
  ASSERT_TRUE(back.Ok());
  EXPECT_COLUMN_NEAR(Column(*back.made, 0), t, 1e-6);
  EXPECT_COLUMN_NEAR(Column(*back.made, 1), y, 1e-5);
  EXPECT_COLUMN_NEAR(Column(*back.made, 2), std::vector<double>(16, 0.0), 1e-5);
}

TEST(Spectrum, SpacingMissingValuesAndResampling) {
  auto uneven = Real({0, 1, 2.5, 3}, {1, 2, 3, 4});
  EXPECT_FALSE(EvenlySpaced(*uneven));
  EXPECT_EQ(ForwardFft(*uneven).code, AnalysisCode::UnevenSpacing);
  // Float steps of 0.1 up to 100 are even to within their rounding.
  EXPECT_TRUE(EvenlySpaced(*Real(Range(0, 0.1, 1001), std::vector<double>(1001, 0))));
  EXPECT_EQ(ForwardFft(*Real({0, 1}, {1, NAN})).code, AnalysisCode::MissingValues);
  EXPECT_EQ(ForwardFft(*Real({0}, {1})).code, AnalysisCode::TooFewPoints);
  EXPECT_EQ(InverseFft(*Real({0, 1}, {1, 1})).code, AnalysisCode::NotComplex);
  AnalysisResult r = ResampleEvenly(*uneven);
  ASSERT_TRUE(r.Ok());
  EXPECT_COLUMN_NEAR(Column(*r.made, 0), (std::vector<double>{0, 1, 2, 3}), 1e-6);
  EXPECT_COLUMN_NEAR(Column(*r.made, 1), (std::vector<double>{1, 2, 2 + 2.0 / 3, 4}), 1e-6);
  EXPECT_TRUE(EvenlySpaced(*r.made));
  EXPECT_EQ(ResampleEvenly(*Real({0, 2, 1}, {0, 0, 0})).code, AnalysisCode::NotMonotonic);
}
