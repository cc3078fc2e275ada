// Views: world coordinates to device coordinates and back, Cartesian and polar.
#include "plot/Transform.h"

#include <cmath>

namespace torven {

namespace {

// Until SetWindow has run, m_extent is empty; a missing entry reads as 0, which AxisMap sends to
// the rectangle's edge.
double Extent(const std::vector<double>& extent, std::size_t i) {
  return i < extent.size() ? extent[i] : 0.0;
}

Rect ScaledRect(const Rect& r, double scale) {
  // Each edge is rounded by itself, so rectangles sharing an edge still share it after scaling: at
  // 1.5, edges 3 and 10 become 5 and 15.
  auto edge = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  return {edge(r.left), edge(r.top), edge(r.right), edge(r.bottom)};
}

}  // namespace

std::unique_ptr<CartesianTransform> CartesianTransform::ScaledToDevice(double scale) const {
  auto view = std::make_unique<CartesianTransform>(*this);
  view->m_rect = ScaledRect(m_rect, scale);
  return view;
}

// The copy has to be a PolarTransform to keep the polar overrides. It keeps the window already
// widened, so FitToRect need not run again.
std::unique_ptr<CartesianTransform> PolarTransform::ScaledToDevice(double scale) const {
  auto view = std::make_unique<PolarTransform>(*this);
  view->m_rect = ScaledRect(m_rect, scale);
  return view;
}

double CartesianTransform::Scaled(int axis, double v) const {
  if (!(axis == 0 ? m_logX : m_logY)) return v;
  return v > 0 ? std::log10(v) : NAN;
}

void CartesianTransform::SetLogAxes(bool x, bool y) {
  m_logX = x;
  m_logY = y;
  // Origins and extents depend on the log flags, so they are rebuilt from the requested window;
  // this drops any widening by FitToRect until the next layout.
  SetWindow(m_requested);
}

CartesianTransform::AxisMap CartesianTransform::AxisMapOf(int axis) const {
  // y grows downwards: B − t is B + (−t), bit for bit.
  const double L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
  // With no log axis the origin must come from m_window, because FitToRect changes that and leaves
  // m_scaledOrigin alone.
  const double origin = m_logX || m_logY ? m_scaledOrigin[axis] : m_window[2 * axis];
  // A window without width or height maps everything to the rectangle's edge instead of
  // dividing by zero.
  if (axis == 0) return {m_logX, origin, R - L, Extent(m_extent, 0), L};
  // T - B is negative, which turns the axis over: with top 20, bottom 220 and a window of 0 to 10,
  // 2.5 lands at 2.5 * -200 / 10 + 220 = 170.
  return {m_logY, origin, T - B, Extent(m_extent, 1), B};
}

DPOINT CartesianTransform::Map(double x, double y) const { return {AxisMapOf(0)(x), AxisMapOf(1)(y)}; }

Point CartesianTransform::WorldToDevice(const float* p) const {
  const DPOINT d = Map(p[0], p[1]);
  return {ToDevice(d.x), ToDevice(d.y)};
}

DPOINT CartesianTransform::WorldToDeviceExact(const float* p) const { return Map(p[0], p[1]); }

void CartesianTransform::DeviceToWorld(int x, int y, float* out) const {
  const double L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
  const double width = Extent(m_extent, 0), height = Extent(m_extent, 1);
  // A rectangle without width or height (before the first layout) gives the window's corner.
  if (m_logX || m_logY) {
    // Interpolates between logarithms: halfway across a window of 1 to 1000 gives 1.5, and so
    // about 31.6.
    const double sx = (R != L ? width * (x - L) / (R - L) : 0) + m_scaledOrigin[0];
    const double sy = (B != T ? height * (B - y) / (B - T) : 0) + m_scaledOrigin[1];
    out[0] = static_cast<float>(m_logX ? std::pow(10.0, sx) : sx);
    out[1] = static_cast<float>(m_logY ? std::pow(10.0, sy) : sy);
    return;
  }
  out[0] = static_cast<float>(R != L ? width * (x - L) / (R - L) + m_window[0] : m_window[0]);
  out[1] = static_cast<float>(B != T ? height * (B - y) / (B - T) + m_window[2] : m_window[2]);
}

std::array<float, 2> CartesianTransform::DeviceToWorldPair(int x, int y) const {
  std::array<float, 2> w;
  DeviceToWorld(x, y, w.data());
  return w;
}

std::array<float, 4> CartesianTransform::RectToWindow(int left, int top, int right, int bottom) const {
  std::array<float, 2> a = DeviceToWorldPair(left, top), b = DeviceToWorldPair(right, bottom);
  // The bottom edge supplies ymin, since device y grows downwards.
  return {a[0], b[0], b[1], a[1]};
}

void CartesianTransform::SetWindow(std::array<float, 4> window) {
  m_requested = m_window = window;
  m_scaledOrigin = {Scaled(0, window[0]), Scaled(1, window[2])};
  m_extent.clear();
  for (std::size_t i = 0; i < window.size(); i += 2) {
    const double extent =
        Scaled(static_cast<int>(i / 2), window[i + 1]) - Scaled(static_cast<int>(i / 2), window[i]);
    // A limit of 0 or less on a log axis makes the extent NaN; stored as 0, it collapses the axis
    // to one edge.
    m_extent.push_back(std::isfinite(extent) ? extent : 0.0);
  }
}

DPOINT PolarTransform::WorldToDeviceExact(const float* p) const {
  double theta = p[0], r = p[1];
  return Map(std::cos(theta) * r, std::sin(theta) * r);
}

Point PolarTransform::WorldToDevice(const float* p) const {
  const DPOINT d = WorldToDeviceExact(p);
  return {ToDevice(d.x), ToDevice(d.y)};
}

void PolarTransform::FitToRect() {
  // Starting from the requested window keeps repeated layouts from widening it further each time.
  const std::array<float, 4> w = m_requested;
  const double width = m_rect.right - m_rect.left, height = m_rect.bottom - m_rect.top;
  double ww = double(w[1]) - w[0], wh = double(w[3]) - w[2];
  if (width <= 0 || height <= 0 || ww <= 0 || wh <= 0) return;
  // Units per pixel made equal by widening the axis that has more pixels per unit.
  if (ww / width < wh / height)
    ww = wh * width / height;
  else
    wh = ww * height / width;
  // In a 400 by 200 rectangle, a window of -1 to 1 on both axes gets ww = 4, so x runs from -2 to
  // 2.
  const double cx = (double(w[0]) + w[1]) / 2, cy = (double(w[2]) + w[3]) / 2;
  m_window = {static_cast<float>(cx - ww / 2), static_cast<float>(cx + ww / 2),
              static_cast<float>(cy - wh / 2), static_cast<float>(cy + wh / 2)};
  // Taken from the rounded floats, so that extent and origin agree.
  m_extent = {double(m_window[1]) - m_window[0], double(m_window[3]) - m_window[2]};
}

void PolarTransform::DeviceToWorld(int x, int y, float* out) const {
  float uv[2];
  // The qualified call avoids recursing into this override. The angle then comes back within -π to
  // π, whatever turn the point was given in.
  CartesianTransform::DeviceToWorld(x, y, uv);
  out[0] = static_cast<float>(std::atan2(static_cast<double>(uv[1]), static_cast<double>(uv[0])));
  out[1] = static_cast<float>(std::sqrt(double(uv[0]) * uv[0] + double(uv[1]) * uv[1]));
}

Rect ComputePlotRect(const Rect& client, Surface* surface, double aspect, ExtraMargins extra) {
  if (!surface) return client;
  TextMetrics tm = surface->GetTextMetrics();
  const int h = tm.height, c = tm.averageCharWidth;
  Rect r = client;
  r.left += 12 * c + extra.left;
  r.right -= 5 * c + extra.right;
  r.bottom -= 3 * h;
  // Needs the final left, right and bottom. With h = 16, c = 8, an 800 by 600 client at the
  // origin, no extras and aspect 2, the width is 664 and top is 552 - 332 = 220.
  double top = aspect > 0 ? r.bottom - (r.right - r.left) / aspect : r.bottom;
  r.top = ToDevice(top);
  // The free room at the top wins over the aspect ratio: with aspect 1 the same client would give
  // -112, so top becomes 32.
  if (r.top < std::max(2 * h, extra.top)) r.top = std::max(2 * h, extra.top);
  return r;
}

}  // namespace torven
