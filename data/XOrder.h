// The order of a dataset's points by x, as sort keys that carry each point's position.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/WorkControl.h"

namespace torven {

// A point's key: its x as a number whose order is that of x (−0 as 0, a missing x above
// every other), then its position. Keys in order put equal x in the order of their points,
// as a stable sort does.
inline std::uint64_t XOrderKey(float x, int position) {
  std::uint32_t bits;
  x += 0.0f;  // −0 becomes 0
  std::memcpy(&bits, &x, 4);
  bits = std::isnan(x) ? 0xFFFFFFFFu : (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
  return (std::uint64_t{bits} << 32) | static_cast<std::uint32_t>(position);
}
inline int XOrderPosition(std::uint64_t key) { return static_cast<int>(key & 0xFFFFFFFFu); }
inline bool XOrderMissing(std::uint64_t key) { return (key >> 32) == 0xFFFFFFFFu; }

// The keys of the n points at points (stride floats apart, x first) in order. Runs of a
// million points are sorted, then merged pairwise, so that the work reports through control
// and can stop between steps: false then (keys not in order).
bool SortXOrderKeys(const float* points, int n, int stride, std::vector<std::uint64_t>& keys,
                    const WorkControl& control = {});

}  // namespace torven
