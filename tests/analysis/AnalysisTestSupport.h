// Small datasets for the analysis tests, and their columns read back.
#pragma once

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "data/Dataset.h"

namespace torven {

// Builds small datasets from vectors of doubles and reads them back as such vectors. Points lie
// interleaved in one float array, two values a point for real data and three for complex, and the
// extrema are computed once the array is filled. The point count comes from x alone, so the other
// vectors must be at least as long.
inline std::unique_ptr<Dataset> Real(const std::vector<double>& x, const std::vector<double>& y,
                                      const std::string& name = "A") {
  auto d = NewDataset<RealDataset>(static_cast<int>(x.size()), name, "");
  for (std::size_t i = 0; i < x.size(); ++i) {
    d->GetPoints()[2 * i] = static_cast<float>(x[i]);
    d->GetPoints()[2 * i + 1] = static_cast<float>(y[i]);
  }
  d->ComputeExtrema();
  return d;
}

inline std::unique_ptr<Dataset> Complex(const std::vector<double>& x,
                                         const std::vector<double>& re,
                                         const std::vector<double>& im,
                                         const std::string& name = "Z") {
  auto d = NewDataset<ComplexDataset>(static_cast<int>(x.size()), name, "");
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Point 1 takes elements 3, 4 and 5: x, real part, imaginary part.
    d->GetPoints()[3 * i] = static_cast<float>(x[i]);
    d->GetPoints()[3 * i + 1] = static_cast<float>(re[i]);
    d->GetPoints()[3 * i + 2] = static_cast<float>(im[i]);
  }
  d->ComputeExtrema();
  return d;
}

// Component c of every point.
inline std::vector<double> Column(const Dataset& d, int c) {
  std::vector<double> v;
  for (int i = 0; i < d.GetPointCount(); ++i)
    v.push_back(d.GetPoints()[static_cast<std::size_t>(i) * d.GetDimension() + c]);
  return v;
}

inline std::vector<double> Range(double from, double step, int n) {
  std::vector<double> v;
  // Multiplying keeps rounding from building up over many steps.
  for (int i = 0; i < n; ++i) v.push_back(from + i * step);
  return v;
}

}  // namespace torven

// A size mismatch returns from the calling function before the loop could index past the shorter
// vector. A braced list as argument needs its own parentheses because of its commas.
#define EXPECT_COLUMN_NEAR(actual, expected, tolerance)        \
  do {                                                         \
    const std::vector<double> a_ = (actual), e_ = (expected);  \
    ASSERT_EQ(a_.size(), e_.size());                           \
    for (std::size_t i_ = 0; i_ < a_.size(); ++i_)             \
      EXPECT_NEAR(a_[i_], e_[i_], (tolerance)) << "at " << i_; \
  } while (0)
