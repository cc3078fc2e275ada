// Cutting line segments to rectangles.
#include "plot/Clip.h"

#include <algorithm>
#include <cmath>

namespace torven {

bool ClipSegment(DPOINT& a, DPOINT& b, const DBOX& box) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
    return false;
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t0 = 0, t1 = 1;
  // Each edge: p is the segment's motion toward outside, q the room to that edge at a.
  auto cut = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    return t0 <= t1;
  };
  if (!(cut(-dx, a.x - box.left) && cut(dx, box.right - a.x) && cut(-dy, a.y - box.top) &&
        cut(dy, box.bottom - a.y)))
    return false;
  const DPOINT from = a;
  if (t1 < 1) b = {from.x + t1 * dx, from.y + t1 * dy};
  if (t0 > 0) a = {from.x + t0 * dx, from.y + t0 * dy};
  return true;
}

}  // namespace torven
