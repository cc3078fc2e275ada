// A min/max summary of one column of a dataset's points, in levels of blocks.
#include "data/LevelOfDetail.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace torven {

namespace {

// Two floats for each kFanout entries of count: their least and greatest value, where
// entry(i) gives entry i's least and greatest; a NaN least value (an entry's or the block's)
// marks a value that is not finite. The blocks before fromBlock are kept as level holds them.
// Throws std::bad_alloc.
template <class Entry>
void FoldBlocksInto(std::vector<float>& level, long long fromBlock, long long count, Entry entry) {
  constexpr int kFanout = LevelOfDetail::kFanout;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  level.resize(2 * ((count + kFanout - 1) / kFanout));
  for (long long block = fromBlock, i = fromBlock * kFanout; i < count; ++block) {
    const long long end = std::min<long long>(i + kFanout, count);
    float low = kInf, high = -kInf;
    bool finite = true;
    for (; i < end; ++i) {
      const auto [l, h] = entry(i);
      finite = finite && !std::isnan(l);
      low = std::min(low, l), high = std::max(high, h);
    }
    level[2 * block] = finite ? low : std::numeric_limits<float>::quiet_NaN();
    level[2 * block + 1] = high;
  }
}

template <class Entry>
std::vector<float> FoldBlocks(long long count, Entry entry) {
  std::vector<float> level;
  FoldBlocksInto(level, 0, count, entry);
  return level;
}

}  // namespace

bool LevelOfDetail::Build(const float* points, int n, int d, int column) {
  Clear();
  if (n < kFanout) return Adopt({}, n, d, column);
  m_d = d, m_column = column;
  std::vector<float> level;
  try {
    level = FoldBlocks(n, [&](long long i) {
      const float v = Value(points, i);
      return std::pair<float, float>{std::isfinite(v) ? v : NAN, v};
    });
  } catch (const std::bad_alloc&) {
    return false;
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
  try {
    m_levels.push_back(std::move(level0));
    // Upper levels until one block covers everything.
    while (m_levels.back().size() > 2) {
      const std::vector<float>& below = m_levels.back();
      m_levels.push_back(FoldBlocks(static_cast<long long>(below.size()) / 2, [&](long long i) {
        return std::pair<float, float>{below[2 * i], below[2 * i + 1]};
      }));
    }
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  m_built = true;
  return true;
}

bool LevelOfDetail::Extend(const float* points, int n) {
  if (!m_built || n < m_n) return false;
  if (m_levels.empty()) return Build(points, n, m_d, m_column);
  try {
    // The last block of each level, and those after it, made again.
    long long from = m_n / kFanout;
    FoldBlocksInto(m_levels[0], from, n, [&](long long i) {
      const float v = Value(points, i);
      return std::pair<float, float>{std::isfinite(v) ? v : NAN, v};
    });
    m_n = n;
    for (std::size_t k = 1; m_levels[k - 1].size() > 2; ++k) {
      if (k == m_levels.size()) m_levels.emplace_back();
      from /= kFanout;
      const std::vector<float>& below = m_levels[k - 1];
      FoldBlocksInto(m_levels[k], from, static_cast<long long>(below.size()) / 2, [&](long long i) {
        return std::pair<float, float>{below[2 * i], below[2 * i + 1]};
      });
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
  Visit(points, a, b, [&x](float low, float high, bool finite) {
    x.finite = x.finite && finite;
    x.low = std::min(x.low, low), x.high = std::max(x.high, high);
    return true;
  });
  return x;
}

}  // namespace torven
