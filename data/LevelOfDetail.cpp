// A min/max summary of one column of a dataset's points, in levels of blocks.
#include "data/LevelOfDetail.h"

#include <algorithm>
#include <limits>
#include <new>

namespace torven {

bool LevelOfDetail::Build(const float* points, int n, int d, int column) {
  Clear();
  m_n = n, m_d = d, m_column = column;
  m_built = true;
  if (n < kFanout) return true;  // nothing to summarise: runs are read point by point
  constexpr float kInf = std::numeric_limits<float>::infinity();
  try {
    std::vector<float> level(2 * ((static_cast<long long>(n) + kFanout - 1) / kFanout));
    for (long long block = 0, i = 0; i < n; ++block) {
      const long long end = std::min<long long>(i + kFanout, n);
      float low = kInf, high = -kInf;
      bool finite = true;
      for (; i < end; ++i) {
        const float v = Value(points, i);
        finite = finite && std::isfinite(v);
        low = std::min(low, v), high = std::max(high, v);
      }
      level[2 * block] = finite ? low : std::numeric_limits<float>::quiet_NaN();
      level[2 * block + 1] = high;
    }
    m_levels.push_back(std::move(level));
    // Upper levels until one block covers everything.
    while (m_levels.back().size() > 2) {
      const std::vector<float>& below = m_levels.back();
      const long long count = static_cast<long long>(below.size()) / 2;
      std::vector<float> up(2 * ((count + kFanout - 1) / kFanout));
      for (long long block = 0, i = 0; i < count; ++block) {
        const long long end = std::min<long long>(i + kFanout, count);
        float low = kInf, high = -kInf;
        bool finite = true;
        for (; i < end; ++i) {
          finite = finite && !std::isnan(below[2 * i]);
          low = std::min(low, below[2 * i]), high = std::max(high, below[2 * i + 1]);
        }
        up[2 * block] = finite ? low : std::numeric_limits<float>::quiet_NaN();
        up[2 * block + 1] = high;
      }
      m_levels.push_back(std::move(up));
    }
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  return true;
}

std::size_t LevelOfDetail::Bytes() const {
  std::size_t bytes = 0;
  for (const auto& level : m_levels) bytes += level.size() * sizeof(float);
  return bytes;
}

LevelOfDetail::Extent LevelOfDetail::Range(const float* points, int a, int b) const {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  Extent x{kInf, -kInf, true};
  const int top = static_cast<int>(m_levels.size()) - 1;
  // Walks up from a by the largest whole block that starts where the walk stands.
  for (long long i = a; i <= b;) {
    int level = -1;
    long long size = 1;
    while (level < top && i % (size * kFanout) == 0 && i + size * kFanout - 1 <= b)
      ++level, size *= kFanout;
    if (level < 0) {
      const float v = Value(points, i);
      x.finite = x.finite && std::isfinite(v);
      x.low = std::min(x.low, v), x.high = std::max(x.high, v);
    } else {
      const float* block = &m_levels[level][2 * (i / size)];
      x.finite = x.finite && !std::isnan(block[0]);
      x.low = std::min(x.low, block[0]), x.high = std::max(x.high, block[1]);
    }
    i += size;
  }
  return x;
}

}  // namespace torven
