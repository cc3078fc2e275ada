// What one drawing pass knows: the laid-out view it draws (transform and plot rectangle) and
// the tick positions the frame computes for the grid lines and labels. Made for each pass
// and handed to every Draw, so no view or tick table outlives it.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "data/TimeText.h"
#include "plot/Transform.h"

namespace torven {

constexpr int TICK_TABLE_SIZE = 100;
constexpr int TICKS_MAX = TICK_TABLE_SIZE - 1;  // larger counts are limited to this

struct DrawContext {
  explicit DrawContext(const CartesianTransform& v) : view(v) {}
  const CartesianTransform& view;
  // Device pixels per layout pixel of view's coordinates: pens and markers, given in layout
  // pixels, are this much wider.
  double pixelScale = 1;
  // Set for a window's picture: datasets kept elsewhere are asked for their view beside the
  // window (drawn meanwhile from the last view they made) and this is called once it is made.
  // Unset (printing, export, batch): the view is waited for.
  const std::function<void()>* remoteReady = nullptr;
  // When x is time (the first plotted dataset's x is): its scale; the grid labels dates and
  // times, and datasets of other origins are drawn shifted onto it.
  const TimeScale* timeX = nullptr;
  // Whether the x labels are drawn (a panel above another has none: the x axis is shared).
  bool xLabels = true;
  // Whether the frame marks the right edge at the y ticks (not where a right axis marks its
  // own).
  bool rightMarks = true;
  // Set by the labels: the rows of the y labels drawn, where a right axis labels its values.
  std::vector<int> yLabelRows;
  // Set by the frame: the counts, entry 0 the left (top) edge, entry n the right (bottom).
  int xTickCount = 0;
  int yTickCount = 0;
  std::array<int, TICK_TABLE_SIZE> xTickPos{};
  std::array<int, TICK_TABLE_SIZE> yTickPos{};
};

}  // namespace torven
