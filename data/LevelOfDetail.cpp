// A min/max summary of one column of a dataset's points, in levels of blocks.
#include "data/LevelOfDetail.h"

#include <algorithm>
#include <limits>
#include <new>

namespace torven {

bool LevelOfDetail::Build(const float* points, int n, int d, int column) {
  Clear();
  if (n < kFanout) return Adopt({}, n, d, column);
  constexpr float kInf = std::numeric_limits<float>::infinity();
  std::vector<float> level;
  try {
    level.resize(2 * ((static_cast<long long>(n) + kFanout - 1) / kFanout));
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_d = d, m_column = column;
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
  return Adopt(std::move(level), n, d, column);
}

bool LevelOfDetail::Adopt(std::vector<float> level0, int n, int d, int column) {
  Clear();
  m_n = n, m_d = d, m_column = column;
  if (n < kFanout) {
    m_built = true;
    return true;
  }
  constexpr float kInf = std::numeric_limits<float>::infinity();
  try {
    m_levels.push_back(std::move(level0));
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
  m_built = true;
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
  Visit(points, a, b, [&x](float low, float high, bool finite) {
    x.finite = x.finite && finite;
    x.low = std::min(x.low, low), x.high = std::max(x.high, high);
    return true;
  });
  return x;
}

}  // namespace torven
