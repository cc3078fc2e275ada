// Extrema, x order and the y summary's first level of points of two floats, read with SSE2
// two points at a time, or with AVX2 four at a time where the processor has it.
#include "data/ExtremaFold.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "data/LevelOfDetail.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace torven {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kBlock = LevelOfDetail::kFanout;

#if defined(__SSE2__)
// The running state of a block: least and greatest values, all finite, x never falling,
// each lane-wise over (x, y, x, y).
struct Lanes {
  __m128 low, high, finite, rising;
};

// Points i, i + 4, … below end four at a time; returns the first point not read.
__attribute__((target("avx2"))) long long WideSteps(const float* p, long long i, long long end,
                                                    Lanes& s) {
  if (i + 3 >= end) return i;
  const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 largest = _mm256_set1_ps(std::numeric_limits<float>::max());
  __m256 low = _mm256_set1_ps(kInf), high = _mm256_set1_ps(-kInf);
  __m256 finite = _mm256_castsi256_ps(_mm256_set1_epi32(-1)), rising = finite;
  for (; i + 3 < end; i += 4) {
    const __m256 v = _mm256_loadu_ps(p + 2 * i);
    low = _mm256_min_ps(v, low), high = _mm256_max_ps(v, high);
    finite = _mm256_and_ps(finite, _mm256_cmp_ps(_mm256_and_ps(v, signless), largest, _CMP_LE_OQ));
    // Each point against the one before; the first against itself.
    const __m256 before = i > 0 ? _mm256_loadu_ps(p + 2 * i - 2)
                                : _mm256_setr_ps(p[0], p[1], p[0], p[1], p[2], p[3], p[4], p[5]);
    rising = _mm256_and_ps(rising, _mm256_cmp_ps(v, before, _CMP_GE_OQ));
  }
  // The two halves hold (x, y, x, y) each: folded into the two-point lanes.
  s.low = _mm_min_ps(_mm_min_ps(_mm256_castps256_ps128(low), _mm256_extractf128_ps(low, 1)), s.low);
  s.high =
      _mm_max_ps(_mm_max_ps(_mm256_castps256_ps128(high), _mm256_extractf128_ps(high, 1)), s.high);
  s.finite = _mm_and_ps(
      s.finite, _mm_and_ps(_mm256_castps256_ps128(finite), _mm256_extractf128_ps(finite, 1)));
  s.rising = _mm_and_ps(
      s.rising, _mm_and_ps(_mm256_castps256_ps128(rising), _mm256_extractf128_ps(rising, 1)));
  return i;
}
#endif

}  // namespace

void FoldFinite(const float* p, long long first, long long last, int d, float* extrema) {
  for (long long i = first; i <= last; ++i)
    for (int k = 0; k < d; ++k) {
      const float v = p[i * d + k];
      if (!std::isfinite(v)) continue;
      extrema[2 * k] = std::min(extrema[2 * k], v);
      extrema[2 * k + 1] = std::max(extrema[2 * k + 1], v);
    }
}

ExtremaFold::ExtremaFold(const float* points, int n)
    : m_points(points), m_n(n > 0 ? n : 0), m_sorted(n > 0 && std::isfinite(points[0])) {
  m_extrema[0] = m_extrema[2] = kInf;
  m_extrema[1] = m_extrema[3] = -kInf;
  try {
    m_level0.resize(2 * ((m_n + kBlock - 1) / kBlock));
  } catch (const std::bad_alloc&) {
    m_level0.clear();
  }
}

void ExtremaFold::Append(ExtremaFold&& next) {
  if (!Complete() || !next.Complete() || m_n % kBlock != 0 || next.m_points != m_points + 2 * m_n) {
    m_broken = true;
    return;
  }
  if (next.m_n == 0) return;
  // The first point that follows against the last of these (next saw only its own points).
  m_sorted = m_n == 0 ? next.m_sorted
                      : m_sorted && next.m_sorted && next.m_points[0] >= m_points[2 * m_n - 2];
  for (int k = 0; k < 4; k += 2) {
    m_extrema[k] = std::min(m_extrema[k], next.m_extrema[k]);
    m_extrema[k + 1] = std::max(m_extrema[k + 1], next.m_extrema[k + 1]);
  }
  if (m_n == 0) {
    m_level0 = std::move(next.m_level0);
  } else if (m_level0.empty() || next.m_level0.empty()) {
    m_level0.clear();
  } else {
    try {
      m_level0.insert(m_level0.end(), next.m_level0.begin(), next.m_level0.end());
    } catch (const std::bad_alloc&) {
      m_level0.clear();
    }
  }
  m_n += next.m_n;
  m_folded = m_n;
}

void ExtremaFold::Fold(long long first, long long count) {
  if (m_broken || first != m_folded || count < 0 || first + count > m_n ||
      (first + count < m_n && count % kBlock != 0)) {
    m_broken = true;
    return;
  }
  m_folded = first + count;
  const float* p = m_points;
#if defined(__SSE2__)
  static const bool wide = __builtin_cpu_supports("avx2");
  const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
  auto lanes = [](__m128 v, int a) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return std::pair<float, float>{f[a], f[a + 2]};
  };
  for (long long start = first; start < m_folded; start += kBlock) {
    const long long end = std::min<long long>(start + kBlock, m_n);
    Lanes s{_mm_set1_ps(kInf), _mm_set1_ps(-kInf), _mm_castsi128_ps(_mm_set1_epi32(-1)),
            _mm_castsi128_ps(_mm_set1_epi32(-1))};
    long long i = wide ? WideSteps(p, start, end, s) : start;
    for (; i + 1 < end; i += 2) {
      const __m128 v = _mm_loadu_ps(p + 2 * i);  // x, y of point i, then of point i + 1
      // min(v, low) is v < low ? v : low: a NaN leaves low as it was.
      s.low = _mm_min_ps(v, s.low), s.high = _mm_max_ps(v, s.high);
      s.finite = _mm_and_ps(s.finite, _mm_cmple_ps(_mm_and_ps(v, signless), largest));
      if (i > 0) s.rising = _mm_and_ps(s.rising, _mm_cmpge_ps(v, _mm_loadu_ps(p + 2 * i - 2)));
    }
    if (start == 0 && m_n > 1) m_sorted = m_sorted && p[2] >= p[0];
    const int allFinite = _mm_movemask_ps(s.finite), allRising = _mm_movemask_ps(s.rising);
    m_sorted = m_sorted && (allRising & 5) == 5 && (allFinite & 5) == 5;
    bool yFinite = (allFinite & 10) == 10;
    float yLow, yHigh;
    if (allFinite == 15) {
      const auto [x0, x1] = lanes(s.low, 0);
      const auto [y0, y1] = lanes(s.low, 1);
      const auto [X0, X1] = lanes(s.high, 0);
      const auto [Y0, Y1] = lanes(s.high, 1);
      m_extrema[0] = std::min({m_extrema[0], x0, x1});
      m_extrema[1] = std::max({m_extrema[1], X0, X1});
      m_extrema[2] = std::min({m_extrema[2], y0, y1});
      m_extrema[3] = std::max({m_extrema[3], Y0, Y1});
      yLow = std::min(y0, y1), yHigh = std::max(Y0, Y1);
    } else {
      // A value that is not finite: the block again, point by point.
      float y[2] = {kInf, -kInf};
      for (long long k = start; k < i; ++k) {
        const float x = p[2 * k], v = p[2 * k + 1];
        m_sorted = m_sorted && std::isfinite(x);
        if (std::isfinite(v)) y[0] = std::min(y[0], v), y[1] = std::max(y[1], v);
      }
      FoldFinite(p, start, i - 1, 2, m_extrema);
      yLow = y[0], yHigh = y[1];
    }
    if (i < end) {  // the last point of an odd count
      m_sorted = m_sorted && std::isfinite(p[2 * i]) && (i == 0 || p[2 * i] >= p[2 * i - 2]);
      const float v = p[2 * i + 1];
      yFinite = yFinite && std::isfinite(v);
      if (std::isfinite(v)) yLow = std::min(yLow, v), yHigh = std::max(yHigh, v);
      FoldFinite(p, i, i, 2, m_extrema);
    }
    if (!m_level0.empty()) {
      m_level0[2 * (start / kBlock)] = yFinite ? yLow : std::numeric_limits<float>::quiet_NaN();
      m_level0[2 * (start / kBlock) + 1] = yHigh;
    }
  }
#else
  for (long long start = first; start < m_folded; start += kBlock) {
    const long long end = std::min<long long>(start + kBlock, m_n);
    float y[2] = {kInf, -kInf};
    bool yFinite = true;
    for (long long i = start; i < end; ++i) {
      const float x = p[2 * i], v = p[2 * i + 1];
      m_sorted = m_sorted && std::isfinite(x) && (i == 0 || x >= p[2 * i - 2]);
      yFinite = yFinite && std::isfinite(v);
      if (std::isfinite(v)) y[0] = std::min(y[0], v), y[1] = std::max(y[1], v);
    }
    FoldFinite(p, start, end - 1, 2, m_extrema);
    if (!m_level0.empty()) {
      m_level0[2 * (start / kBlock)] = yFinite ? y[0] : std::numeric_limits<float>::quiet_NaN();
      m_level0[2 * (start / kBlock) + 1] = y[1];
    }
  }
#endif
}

}  // namespace torven
