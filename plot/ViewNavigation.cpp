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

std::optional<std::array<float, 4>> ZoomedWindow(const CartesianTransform& view, int x, int y,
                                                 double factor, ZoomAxes axes) {
  const std::array<float, 4>& w = view.m_window;
  const Rect& r = view.m_rect;
  if (!(factor > 0) || r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  // In the axes' own scale (logarithms on a log axis): the point under (x, y); a polar view
  // keeps its centre.
  const double x0 = view.Scaled(0, w[0]), x1 = view.Scaled(0, w[1]);
  const double y0 = view.Scaled(1, w[2]), y1 = view.Scaled(1, w[3]);
  double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  if (!view.IsPolar()) {
    cx = x0 + (double(x) - r.left) * (x1 - x0) / (r.right - r.left);
    cy = y1 - (double(y) - r.top) * (y1 - y0) / (r.bottom - r.top);
  }
  const double fx = axes == ZoomAxes::Y ? 1 : factor, fy = axes == ZoomAxes::X ? 1 : factor;
  return Representable(
      {view.Unscaled(0, cx - (cx - x0) * fx), view.Unscaled(0, cx + (x1 - cx) * fx),
       view.Unscaled(1, cy - (cy - y0) * fy), view.Unscaled(1, cy + (y1 - cy) * fy)});
}

std::optional<std::array<float, 4>> PannedWindow(const CartesianTransform& view, double dx, double dy) {
  const std::array<float, 4>& w = view.m_window;
  const Rect& r = view.m_rect;
  if (view.IsPolar() || r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  const double x0 = view.Scaled(0, w[0]), x1 = view.Scaled(0, w[1]);
  const double y0 = view.Scaled(1, w[2]), y1 = view.Scaled(1, w[3]);
  const double sx = -dx * (x1 - x0) / (r.right - r.left);
  const double sy = dy * (y1 - y0) / (r.bottom - r.top);
  return Representable({view.Unscaled(0, x0 + sx), view.Unscaled(0, x1 + sx),
                        view.Unscaled(1, y0 + sy), view.Unscaled(1, y1 + sy)});
}

}  // namespace torven
