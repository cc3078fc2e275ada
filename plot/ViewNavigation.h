// Zooming about a point and panning: the window a view moves to under the wheel, a drag or
// an arrow key.
#pragma once

#include <array>
#include <optional>

#include "plot/Transform.h"

namespace torven {

enum class ZoomAxes { Both, X, Y };

// The view's window scaled by factor (below 1 zooms in) about the device point (x, y), which
// keeps its place on the screen; a polar view scales about its centre. Nothing when the
// result would leave float's range or be narrower than float can tell apart.
std::optional<std::array<float, 4>> ZoomedWindow(const CartesianTransform& view, int x, int y,
                                                 double factor, ZoomAxes axes);
// The window moved so that the picture follows a drag of (dx, dy) device units. Nothing in a
// polar view, or when the result would leave float's range.
std::optional<std::array<float, 4>> PannedWindow(const CartesianTransform& view, double dx, double dy);

}  // namespace torven
