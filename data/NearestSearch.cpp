// The nearest point in x through the points' x sorted once.
#include "data/NearestSearch.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "data/XOrder.h"

namespace torven {

NearestSearch::NearestSearch(const Dataset& dataset, const WorkControl& control)
    : m_dataset(dataset) {
  if (dataset.IsSortedByX() || dataset.GetPointCount() == 0) return;
  const float* p = dataset.GetPoints();
  const int d = dataset.GetDimension();
  try {
    std::vector<std::uint64_t> keys;
    if (!SortXOrderKeys(p, dataset.GetPointCount(), d, keys, control)) {
      m_stopped = true;
      return;
    }
    // Missing x come last: they are left out.
    const auto end = std::find_if(keys.begin(), keys.end(), XOrderMissing);
    m_x.reserve(end - keys.begin());
    m_index.reserve(end - keys.begin());
    for (auto k = keys.begin(); k != end; ++k) {
      m_index.push_back(XOrderPosition(*k));
      m_x.push_back(p[static_cast<std::size_t>(m_index.back()) * d]);
    }
    m_sorted = true;
  } catch (const std::bad_alloc&) {
    m_x = {};
    m_index = {};
  }
}

int NearestSearch::Find(float x) const {
  if (!m_sorted)
    return m_dataset.IsSortedByX() ? m_dataset.FindNearest(x) : m_dataset.FindNearestByScan(x);
  const int n = static_cast<int>(m_x.size());
  // No point has a finite distance (no x, or x itself not finite): the scan keeps point 0.
  if (n == 0 || !std::isfinite(x)) return 0;
  // Along x in order the distances fall to the least and rise after it (rounding keeps that
  // order, though it may make neighbours equal), so the points at the least distance are one
  // stretch around where x would go.
  const int at = static_cast<int>(std::lower_bound(m_x.begin(), m_x.end(), x) - m_x.begin());
  float least = INFINITY;
  if (at < n) least = std::min(least, NearestDistance(m_x[at], x));
  if (at > 0) least = std::min(least, NearestDistance(m_x[at - 1], x));
  if (!(least < INFINITY)) return 0;  // only infinite x: every distance is infinite
  // The stretch: the first point from which the distance is the least, the last up to which.
  int lo = 0, hi = at;  // in [0, at): distances do not rise towards at
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (NearestDistance(m_x[mid], x) <= least)
      hi = mid;
    else
      lo = mid + 1;
  }
  const int first = lo;
  lo = at, hi = n;  // in [at, n): distances do not fall
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (NearestDistance(m_x[mid], x) <= least)
      lo = mid + 1;
    else
      hi = mid;
  }
  // Equal x keep their order, so each run of one x starts with its earliest point.
  std::int32_t best = m_index[first];
  for (int k = first + 1; k < lo; ++k)
    if (m_x[k] != m_x[k - 1]) best = std::min(best, m_index[k]);
  return best;
}

}  // namespace torven
