// Views: the mapping examples, polar truncation, windows, and the plot rectangle rule.
#include "plot/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "plot/RecordingSurface.h"

using namespace torven;

namespace {
// Pins the pixels that the view transforms and ComputePlotRect give. Square lays a window of -1 to
// 1 on both axes over a rectangle of 400 by 400 pixels, so one unit is 200 pixels and the origin
// falls on (300, 250); Map sends a single pair through WorldToDevice. World y grows upwards and
// device y downwards, which is why (1, 1) lands at the top right. Tests that need another layout
// set the window and m_rect themselves.
template <class View>
View Square() {
  View v;
  v.SetWindow({-1, 1, -1, 1});
  v.m_rect = {100, 50, 500, 450};
  return v;
}
Point Map(const Transform& t, float x, float y) {
  const float p[2] = {x, y};
  return t.WorldToDevice(p);
}
}  // namespace

TEST(Transform, CartesianMappingBothWays) {
  CartesianTransform v = Square<CartesianTransform>();
  EXPECT_EQ(Map(v, 0, 0), (Point{300, 250}));
  EXPECT_EQ(Map(v, 1, 1), (Point{500, 50}));
  EXPECT_EQ(Map(v, -1, -1), (Point{100, 450}));
  EXPECT_EQ(Map(v, 0.5f, -0.25f), (Point{400, 300}));
  // 300 - 1.5025 * 200 is -0.5: rounding down would give -1, so this tells the two apart.
  EXPECT_EQ(Map(v, -1.5025f, 0).x, 0);  // -0.5 truncated toward zero
  EXPECT_EQ(v.DeviceToWorldPair(300, 250), (std::array<float, 2>{0, 0}));
  EXPECT_EQ(v.DeviceToWorldPair(100, 50), (std::array<float, 2>{-1, 1}));
  EXPECT_EQ(v.RectToWindow(100, 50, 500, 450), (std::array<float, 4>{-1, 1, -1, 1}));
}

TEST(Transform, PolarMappingTruncatesTowardZero) {
  PolarTransform v = Square<PolarTransform>();
  // The pair is angle, then radius. The float nearest pi/2 lies slightly above it, so the cosine
  // is a tiny negative number and x, just under 300, truncates to 299.
  EXPECT_EQ(Map(v, static_cast<float>(std::numbers::pi / 2), 1), (Point{299, 50}));
  EXPECT_EQ(Map(v, static_cast<float>(std::numbers::pi), 1), (Point{100, 250}));
  std::array<float, 2> w = v.DeviceToWorldPair(300, 50);
  EXPECT_EQ(w[0], static_cast<float>(std::numbers::pi / 2));
  EXPECT_EQ(w[1], 1.0f);
}

TEST(Transform, SetWindowKeepsTheExtent) {
  CartesianTransform v;
  v.SetWindow({2, 5, -3, 7});
  // The extent is the width of each axis: 5 - 2 and 7 - (-3).
  EXPECT_EQ(v.m_extent, (std::vector<double>{3, 10}));
}

TEST(Transform, DegenerateWindowsAndRectanglesNeverDivideByZero) {
  CartesianTransform v;
  v.SetWindow({3, 3, 5, 5});
  v.m_rect = {100, 50, 500, 450};
  // A window without width or height sends every point to the lower left corner, even the huge
  // ones on the next line.
  EXPECT_EQ(Map(v, 3, 5), (Point{100, 450}));
  EXPECT_EQ(Map(v, 1e30f, -1e30f), (Point{100, 450}));
  CartesianTransform fresh;  // before the first layout: no rectangle yet
  fresh.SetWindow({0, 10, -1, 1});
  std::array<float, 2> w = fresh.DeviceToWorldPair(50, 50);
  EXPECT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1]));
  CartesianTransform far = Square<CartesianTransform>();
  Point p = Map(far, 1e30f, -1e30f);  // far outside: held in the int range
  // Converting a float beyond int's range is undefined in C++, so the result must be limited
  // first, and on the correct side: right and down are both positive.
  EXPECT_GT(p.x, 1 << 29);
  EXPECT_GT(p.y, 1 << 29);
}

TEST(Transform, PlotRectangleRule) {
  RecordingSurface surface({16, 7});
  EXPECT_EQ(ComputePlotRect({0, 0, 640, 480}, &surface, 1), (Rect{84, 32, 605, 432}));
  // A last argument of 2 instead of 1 moves only the top edge, from 32 to 171.
  EXPECT_EQ(ComputePlotRect({0, 0, 640, 480}, &surface, 2), (Rect{84, 171, 605, 432}));
  EXPECT_EQ(ComputePlotRect({0, 0, 640, 480}, nullptr, 2), (Rect{0, 0, 640, 480}));
}

TEST(Transform, LogAxesPlaceByTheLogarithmAndLeaveNoPlaceForZero) {
  CartesianTransform v;
  v.SetLogAxes(true, false);
  v.SetWindow({1, 1000, -1, 1});
  // Three decades share 300 pixels, 100 each.
  v.m_rect = {100, 50, 400, 450};
  EXPECT_EQ(Map(v, 1, 0), (Point{100, 250}));
  EXPECT_EQ(Map(v, 10, 0), (Point{200, 250}));  // a decade is a third of the width
  EXPECT_EQ(Map(v, 1000, 1), (Point{400, 50}));
  const float zero[2] = {0, 0}, negative[2] = {-5, 0};
  // Asked of the exact mapping, because an integer Point cannot hold NaN.
  EXPECT_TRUE(std::isnan(v.WorldToDeviceExact(zero).x));
  EXPECT_TRUE(std::isnan(v.WorldToDeviceExact(negative).x));
  // Pixel 300 is two decades from the left edge: 10 to the power 2.
  EXPECT_NEAR(v.DeviceToWorldPair(300, 250)[0], 100, 1e-3);
  EXPECT_NEAR(v.DeviceToWorldPair(300, 250)[1], 0, 1e-6);
}
