// The parts of a Cartesian grid: the frame with tick marks, dotted grid lines, zero axes;
// and the tick counts and positions they share with the labels.
#pragma once

#include "plot/PlotObject.h"

constexpr int TICK_TABLE_SIZE = 100;
constexpr int TICKS_MAX = TICK_TABLE_SIZE - 1;  // larger counts are limited to this

extern int g_nXTicks;
extern int g_nYTicks;
extern int g_xTickPos[TICK_TABLE_SIZE];  // entry 0 the left edge, entry g_nXTicks the right
extern int g_yTickPos[TICK_TABLE_SIZE];  // entry 0 the top edge, entry g_nYTicks the bottom

class CGridFrame : public CPlotObject {
 public:
  // Sets the shared counts: a negative one leaves its count alone, one above TICKS_MAX is
  // limited to it.
  CGridFrame(int nx, int ny);
  void Draw(Surface& surface) override;
};

class CGridLines : public CPlotObject {
 public:
  void Draw(Surface& surface) override;
};

class CAxes : public CPlotObject {
 public:
  void Draw(Surface& surface) override;
};
