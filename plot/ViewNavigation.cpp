// Zoom and pan windows, computed in double and accepted only when float holds them.
#include "plot/ViewNavigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torven {

namespace {

// A float window whose every value is finite and whose sides each span several floats.
std::optional<std::array<float, 4>> Representable(const std::array<double, 4>& w) {
  std::array<float, 4> f;
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(w[i]) || std::fabs(w[i]) > std::numeric_limits<float>::max())
      return std::nullopt;
    f[i] = static_cast<float>(w[i]);
  }
  for (int i = 0; i < 4; i += 2) {
    const float m = std::max(std::fabs(f[i]), std::fabs(f[i + 1]));
    const float ulp = std::nextafter(m, std::numeric_limits<float>::infinity()) - m;
    if (!(std::fabs(f[i + 1] - f[i]) > 16 * ulp)) return std::nullopt;
  }
  return f;
}

}  // namespace

std::optional<std::array<float, 4>> ZoomedWindow(const C2D_Transform& view, int x, int y,
                                                 double factor, ZoomAxes axes) {
  const std::array<float, 4>& w = view.m_window;
  const RECT& r = view.m_rect;
  if (!(factor > 0) || r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  // The world point under (x, y); a polar view keeps its centre.
  double cx = (double(w[0]) + w[1]) / 2, cy = (double(w[2]) + w[3]) / 2;
  if (!view.IsPolar()) {
    cx = w[0] + (double(x) - r.left) * (double(w[1]) - w[0]) / (r.right - r.left);
    cy = w[3] - (double(y) - r.top) * (double(w[3]) - w[2]) / (r.bottom - r.top);
  }
  const double fx = axes == ZoomAxes::Y ? 1 : factor, fy = axes == ZoomAxes::X ? 1 : factor;
  return Representable(
      {cx - (cx - w[0]) * fx, cx + (w[1] - cx) * fx, cy - (cy - w[2]) * fy, cy + (w[3] - cy) * fy});
}

std::optional<std::array<float, 4>> PannedWindow(const C2D_Transform& view, double dx, double dy) {
  const std::array<float, 4>& w = view.m_window;
  const RECT& r = view.m_rect;
  if (view.IsPolar() || r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  const double sx = -dx * (double(w[1]) - w[0]) / (r.right - r.left);
  const double sy = dy * (double(w[3]) - w[2]) / (r.bottom - r.top);
  return Representable({w[0] + sx, w[1] + sx, w[2] + sy, w[3] + sy});
}

}  // namespace torven
