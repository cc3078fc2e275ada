// Views: world coordinates to device coordinates and back, Cartesian and polar.
#include "plot/Transform.h"

#include <cmath>

C2D_Transform* g_pTransform = nullptr;

namespace {

// A device coordinate from a mapped value: truncated toward zero. Values far beyond any
// device (a point far outside the view, or no extent to map by) are held inside the int
// range, where the conversion is defined; NaN maps to 0.
int ToDevice(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v == v)) return 0;
  if (v > kLimit) return static_cast<int>(kLimit);
  if (v < -kLimit) return -static_cast<int>(kLimit);
  return static_cast<int>(v);  // truncation toward zero
}

double Extent(const std::vector<float>& extent, std::size_t i) {
  return i < extent.size() ? extent[i] : 0.0;
}

}  // namespace

POINT C2D_Transform::Map(double x, double y) const {
  const double L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
  const double width = Extent(m_extent, 0), height = Extent(m_extent, 1);
  // A window without width or height maps everything to the rectangle's edge instead of
  // dividing by zero.
  double xd = width != 0 ? (x - m_window[0]) * (R - L) / width + L : L;
  double yd = height != 0 ? B - (y - m_window[2]) * (B - T) / height : B;
  return {ToDevice(xd), ToDevice(yd)};
}

POINT C2D_Transform::WorldToDevice(const float* p) const { return Map(p[0], p[1]); }

void C2D_Transform::DeviceToWorld(int x, int y, float* out) const {
  const double L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
  const double width = Extent(m_extent, 0), height = Extent(m_extent, 1);
  // A rectangle without width or height (before the first layout) gives the window's corner.
  out[0] = static_cast<float>(R != L ? width * (x - L) / (R - L) + m_window[0] : m_window[0]);
  out[1] = static_cast<float>(B != T ? height * (B - y) / (B - T) + m_window[2] : m_window[2]);
}

std::array<float, 2> C2D_Transform::DeviceToWorldPair(int x, int y) const {
  std::array<float, 2> w;
  DeviceToWorld(x, y, w.data());
  return w;
}

std::array<float, 4> C2D_Transform::RectToWindow(int left, int top, int right,
                                                 int bottom) const {
  std::array<float, 2> a = DeviceToWorldPair(left, top), b = DeviceToWorldPair(right, bottom);
  return {a[0], b[0], b[1], a[1]};
}

void C2D_Transform::SetWindow(std::array<float, 4> window) {
  m_window = window;
  m_extent.clear();
  for (std::size_t i = 0; i < window.size(); i += 2) m_extent.push_back(window[i + 1] - window[i]);
}

POINT C2D_PolarTransform::WorldToDevice(const float* p) const {
  double theta = p[0], r = p[1];
  return Map(std::cos(theta) * r, std::sin(theta) * r);
}

void C2D_PolarTransform::DeviceToWorld(int x, int y, float* out) const {
  float uv[2];
  C2D_Transform::DeviceToWorld(x, y, uv);
  out[0] = static_cast<float>(std::atan2(static_cast<double>(uv[1]), static_cast<double>(uv[0])));
  out[1] = static_cast<float>(std::sqrt(double(uv[0]) * uv[0] + double(uv[1]) * uv[1]));
}

RECT ComputePlotRect(const RECT& client, Surface* surface, double aspect) {
  if (!surface) return client;
  TextMetrics tm = surface->GetTextMetrics();
  const int h = tm.tmHeight, c = tm.tmAveCharWidth;
  RECT r = client;
  r.left += 12 * c;
  r.right -= 5 * c;
  r.bottom -= 3 * h;
  double top = aspect > 0 ? r.bottom - (r.right - r.left) / aspect : r.bottom;
  r.top = ToDevice(top);
  if (r.top < 2 * h) r.top = 2 * h;
  return r;
}
