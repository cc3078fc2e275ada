// A min/max summary of one column of a dataset's points, in levels of blocks, so that the
// extent of any run of points, and where a run last leaves a band of values, are found in
// steps that grow with the logarithm of the run, not with its length.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace torven {

class LevelOfDetail {
 public:
  // Each level's block covers this many blocks (or points) of the level below.
  static constexpr int kFanout = 64;

  // Summarises value `column` of n points of d values each. False (and empty) when the
  // memory cannot be had; the caller then reads the points themselves.
  bool Build(const float* points, int n, int d, int column);
  // The same from level 0 made elsewhere (least and greatest of each kFanout points, a NaN
  // least value where one is not finite), as a reader that sees every point once makes it.
  bool Adopt(std::vector<float> level0, int n, int d, int column);
  // The same after points were added at the end (n in all, the points where they are now):
  // only the last blocks are made again. False (and empty) when it was not built or the
  // memory cannot be had.
  bool Extend(const float* points, int n);
  void Clear() { m_built = false, m_levels.clear(); }
  // Whether Build succeeded (and nothing cleared it since).
  bool Ready() const { return m_built; }
  std::size_t Bytes() const;

  // The least and greatest value of points a … b (a <= b, both within the summary), and
  // whether every one of them is finite (when not, low and high are not meaningful).
  struct Extent {
    float low, high;
    bool finite;
  };
  Extent Range(const float* points, int a, int b) const;

  // The last point of a … b whose value is not finite or not inside the band; a − 1 when
  // there is none. inside(low, high) tells whether every value from low to high (finite) is
  // inside it, so the band must be an interval of values.
  template <class Inside>
  int LastOutside(const float* points, int a, int b, Inside inside) const;

  // Shows points a … b to look(low, high, finite) block by block, largest first: a block
  // for which look returns false is shown again as its smaller blocks, down to single
  // points (low == high; what look returns for a point is not used).
  template <class Look>
  void Visit(const float* points, int a, int b, Look look) const;

 private:
  // Per level, two floats per block: its least and greatest value; a NaN least value marks a
  // block that holds a value that is not finite. Level 0 summarises kFanout points.
  std::vector<std::vector<float>> m_levels;
  bool m_built = false;
  int m_n = 0, m_d = 0, m_column = 0;

  float Value(const float* points, long long i) const { return points[i * m_d + m_column]; }
  template <class Look>
  void VisitBlock(const float* points, int level, long long index, Look& look) const;
};

template <class Look>
void LevelOfDetail::VisitBlock(const float* points, int level, long long index, Look& look) const {
  if (level < 0) {
    const float v = Value(points, index);
    look(v, v, std::isfinite(v));
    return;
  }
  const float* block = &m_levels[level][2 * index];
  if (look(block[0], block[1], !std::isnan(block[0]))) return;
  const long long below = level == 0 ? m_n : static_cast<long long>(m_levels[level - 1].size()) / 2;
  const long long end = std::min(below, (index + 1) * kFanout);
  for (long long child = index * kFanout; child < end; ++child)
    VisitBlock(points, level - 1, child, look);
}

template <class Look>
void LevelOfDetail::Visit(const float* points, int a, int b, Look look) const {
  const int top = static_cast<int>(m_levels.size()) - 1;
  for (long long i = a; i <= b;) {
    int level = -1;
    long long size = 1;
    while (level < top && i % (size * kFanout) == 0 && i + size * kFanout - 1 <= b)
      ++level, size *= kFanout;
    VisitBlock(points, level, i / size, look);
    i += size;
  }
}

template <class Inside>
int LevelOfDetail::LastOutside(const float* points, int a, int b, Inside inside) const {
  // Walks down from b by the largest whole block that ends where the walk stands; a block
  // not wholly inside holds the answer, so the walk narrows to it and to smaller blocks.
  long long e = b, start = a;
  int cap = static_cast<int>(m_levels.size()) - 1;
  while (e >= start) {
    int level = -1;
    long long size = 1;
    while (level < cap && (e + 1) % (size * kFanout) == 0 && e + 1 - size * kFanout >= start)
      ++level, size *= kFanout;
    if (level < 0) {
      const float v = Value(points, e);
      if (!std::isfinite(v) || !inside(v, v)) return static_cast<int>(e);
      --e;
      continue;
    }
    const float* block = &m_levels[level][2 * (e / size)];
    if (!std::isnan(block[0]) && inside(block[0], block[1])) {
      e -= size;
    } else {
      start = e + 1 - size;
      cap = level - 1;
    }
  }
  return a - 1;
}

}  // namespace torven
