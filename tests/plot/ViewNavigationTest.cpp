// Zooming about a point and panning: the windows they give, and where they refuse.
#include <gtest/gtest.h>

#include <cmath>

#include "plot/ViewNavigation.h"

using namespace torven;

namespace {

template <class View>
View Laid(std::array<float, 4> window) {
  View v;
  v.SetWindow(window);
  v.m_rect = {100, 50, 500, 450};
  return v;
}

}  // namespace

TEST(ViewNavigation, ZoomKeepsThePointUnderThePointer) {
  struct Case {
    int x, y;
    double factor;
    ZoomAxes axes;
    std::array<float, 4> expected;
  } cases[] = {
      {300, 250, 0.5, ZoomAxes::Both, {2.5f, 7.5f, 2.5f, 7.5f}},
      {100, 50, 0.5, ZoomAxes::Both, {0, 5, 5, 10}},    // the top left corner stays
      {500, 450, 2, ZoomAxes::Both, {-10, 10, 0, 20}},  // the bottom right corner: (10, 0)
      {300, 250, 0.5, ZoomAxes::X, {2.5f, 7.5f, 0, 10}},
      {140, 250, 0.5, ZoomAxes::Y, {0, 10, 2.5f, 7.5f}},
  };
  for (const Case& c : cases) {
    const CartesianTransform view = Laid<CartesianTransform>({0, 10, 0, 10});
    const auto w = ZoomedWindow(view, c.x, c.y, c.factor, c.axes);
    ASSERT_TRUE(w) << c.x << "," << c.y;
    EXPECT_EQ(*w, c.expected) << c.x << "," << c.y;
    CartesianTransform zoomed = view;
    zoomed.SetWindow(*w);
    EXPECT_EQ(zoomed.DeviceToWorldPair(c.x, c.y), view.DeviceToWorldPair(c.x, c.y));
  }
  // A polar view scales about its centre, wherever the pointer is.
  const auto polar =
      ZoomedWindow(Laid<PolarTransform>({-2, 2, -2, 2}), 120, 60, 0.5, ZoomAxes::Both);
  ASSERT_TRUE(polar);
  EXPECT_EQ(*polar, (std::array<float, 4>{-1, 1, -1, 1}));
}

TEST(ViewNavigation, PanFollowsTheDragAndBothRefuseWhatFloatCannotHold) {
  const CartesianTransform view = Laid<CartesianTransform>({0, 10, 0, 10});
  // 40 pixels are a tenth of the 400-pixel rectangle: right moves the content right (the
  // window left), down moves it down (the window up).
  EXPECT_EQ(PannedWindow(view, 40, 0), (std::array<float, 4>{-1, 9, 0, 10}));
  EXPECT_EQ(PannedWindow(view, 0, 40), (std::array<float, 4>{0, 10, 1, 11}));
  EXPECT_FALSE(PannedWindow(Laid<PolarTransform>({-1, 1, -1, 1}), 10, 10));
  // Narrower than float tells apart, past float's range, or no plot rectangle yet.
  EXPECT_FALSE(
      ZoomedWindow(Laid<CartesianTransform>({1e6f, 1e6f + 1, 0, 1}), 300, 250, 1e-3, ZoomAxes::X));
  EXPECT_FALSE(
      ZoomedWindow(Laid<CartesianTransform>({-1e38f, 1e38f, 0, 1}), 300, 250, 10, ZoomAxes::Both));
  EXPECT_FALSE(PannedWindow(Laid<CartesianTransform>({3e38f, 3.3e38f, 0, 1}), -4000, 0));
  CartesianTransform unlaid;
  unlaid.SetWindow({0, 1, 0, 1});
  EXPECT_FALSE(ZoomedWindow(unlaid, 0, 0, 0.5, ZoomAxes::Both));
}
