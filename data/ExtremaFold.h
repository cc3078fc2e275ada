// The extrema, the x order and the first level of the y summary of points of two floats,
// folded stretch by stretch: in one pass, or as a formula writes the points.
#pragma once

#include <vector>

namespace torven {

// Folds the finite values of points first … last (d values each) into extrema (least and
// greatest of each column in turn); values that are not finite are no extremes.
void FoldFinite(const float* p, long long first, long long last, int d, float* extrema);

class ExtremaFold {
 public:
  // For the n points at points (two floats each), none folded yet.
  ExtremaFold(const float* points, int n);

  // Folds the count points from point first on. Stretches come in order: first must be the
  // number folded so far and, unless this is the last stretch, count a whole number of
  // summary blocks; otherwise the fold is broken and never complete.
  void Fold(long long first, long long count);
  // Every point folded, in order.
  bool Complete() const { return !m_broken && m_folded == m_n; }
  // Takes in next, the fold of the points that follow these (folded apart, on another thread):
  // afterwards this is the fold of both. Both must be complete and these a whole number of
  // summary blocks; otherwise this fold is broken.
  void Append(ExtremaFold&& next);
  const float* Points() const { return m_points; }
  long long Count() const { return m_n; }

  // Least and greatest finite x, then y (±infinity, least above greatest, when none).
  const float* Extrema() const { return m_extrema; }
  // Whether every x is finite and none is below the one before.
  bool Sorted() const { return m_sorted; }
  // Level 0 of the summary of y (least and greatest of each block, a NaN least where a value
  // is not finite); empty when its memory could not be had.
  std::vector<float> TakeLevel0() { return std::move(m_level0); }

 private:
  const float* m_points;
  long long m_n;
  long long m_folded = 0;
  bool m_broken = false;
  bool m_sorted;
  float m_extrema[4];
  std::vector<float> m_level0;
};

}  // namespace torven
