// Views: world coordinates (floats) to device coordinates (ints) and back, Cartesian and
// polar, and the rule that fits the plot rectangle into the client area.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "plot/Clip.h"
#include "plot/Surface.h"

namespace torven {

class Transform {
 public:
  virtual ~Transform() = default;
  // p points at two consecutive floats, x then y (a dataset's point, in place).
  virtual Point WorldToDevice(const float* p) const = 0;
  // The same before rounding to device integers: no clamping, NaN stays NaN.
  virtual DPOINT WorldToDeviceExact(const float* p) const = 0;
  virtual void DeviceToWorld(int x, int y, float* out) const = 0;
};

class CartesianTransform : public Transform {
 public:
  Point WorldToDevice(const float* p) const override;
  DPOINT WorldToDeviceExact(const float* p) const override;
  void DeviceToWorld(int x, int y, float* out) const override;

  // One axis of the mapping: a value to its device coordinate in double, as a point's
  // mapping places it (a log axis takes the logarithm; 0 or less has no place, NaN).
  struct AxisMap {
    bool log;
    double origin, pixels, extent, edge;
    double operator()(double v) const {
      if (log) v = v > 0 ? std::log10(v) : NAN;
      return extent != 0 ? (v - origin) * pixels / extent + edge : edge;
    }
  };
  // Of a Cartesian view: 0 for x, 1 for y.
  AxisMap AxisMapOf(int axis) const;

  std::array<float, 2> DeviceToWorldPair(int x, int y) const;
  // A normalised device rectangle as a window, through this view's own DeviceToWorld.
  std::array<float, 4> RectToWindow(int left, int top, int right, int bottom) const;
  void SetWindow(std::array<float, 4> window);
  virtual bool IsPolar() const { return false; }
  // The same view on a device scale times finer: its rectangle's edges times scale.
  virtual std::unique_ptr<CartesianTransform> ScaledToDevice(double scale) const;

  // After the layout set m_rect: a view that keeps equal units on both axes (polar) widens
  // the window it was given about its centre to the rectangle's proportions.
  virtual void FitToRect() {}
  // The window as given, before FitToRect widened it.
  const std::array<float, 4>& RequestedWindow() const { return m_requested; }

  // A logarithmic axis: positions by log10 of the value (the window's values stay as they
  // are, positive); values of 0 or less have no position (NaN), so they leave gaps.
  void SetLogAxes(bool x, bool y);
  // A value as the axis (0 x, 1 y) places it: itself, or its logarithm on a log axis; and back.
  double Scaled(int axis, double v) const;
  double Unscaled(int axis, double s) const {
    return (axis == 0 ? m_logX : m_logY) ? std::pow(10.0, s) : s;
  }
  bool m_logX = false, m_logY = false;

  // The y ranges of every panel's left and right axis (slot 2 × panel + 1 for the right), in
  // each view of the history; the left axis of the first panel is m_window's own.
  static constexpr int kAxisSlots = 8;
  std::array<std::array<float, 2>, kAxisSlots> m_axisRanges{};

  Rect m_rect;                      // set by the layout before every drawing pass
  std::array<float, 4> m_window{};  // xmin, xmax, ymin, ymax
  std::vector<double> m_extent;     // width, height, in double: no overflow to inf
                                    // (of the logarithms on a log axis)

 protected:
  // Cartesian mapping of a point given in double.
  DPOINT Map(double x, double y) const;
  std::array<float, 4> m_requested{};  // the window as given to SetWindow
  // xmin and ymin as the axes place them (logarithms on a log axis), for Map on log axes.
  std::array<double, 2> m_scaledOrigin{};
};

class PolarTransform : public CartesianTransform {
 public:
  Point WorldToDevice(const float* p) const override;
  DPOINT WorldToDeviceExact(const float* p) const override;
  void FitToRect() override;
  void DeviceToWorld(int x, int y, float* out) const override;
  bool IsPolar() const override { return true; }
  std::unique_ptr<CartesianTransform> ScaledToDevice(double scale) const override;
};

// Room the layout leaves beyond the labels' margins: on the left (a y title), on the right,
// and the least
// room above the plot (a title clear of what sits at the top of the client area).
struct ExtraMargins {
  int left = 0;
  int top = 0;
  int right = 0;  // a legend outside the plot
};

// The plot rectangle within the client rectangle: margins for the labels from the surface's
// font metrics, the aspect ratio, two free text lines at the top. With no surface, the
// client rectangle itself.
Rect ComputePlotRect(const Rect& client, Surface* surface, double aspect, ExtraMargins extra = {});

}  // namespace torven
