// The parts of a Cartesian grid: the frame with tick marks, dotted grid lines, zero axes;
// and the tick counts and positions they share with the labels.
#pragma once

#include <vector>

#include "plot/PlotObject.h"

namespace torven {

class GridFrame : public PlotObject {
 public:
  // The tick counts: a negative one is the default, 10; one above TICKS_MAX is limited to it.
  GridFrame(int nx, int ny);
  // Draws the frame and its tick marks, and puts the counts and positions in the context.
  void Draw(Surface& surface, DrawContext& context) override;
  // The outline of r and tick marks at the given x and y positions, in the frame's pen.
  void DrawAt(Surface& surface, const Rect& r, const std::vector<int>& xs,
              const std::vector<int>& ys, bool rightMarks = true) const;
  int XTicks() const { return m_nx; }
  int YTicks() const { return m_ny; }

 private:
  int m_nx = 10;
  int m_ny = 10;
};

// Dotted lines at the ticks the frame placed in the context.
class GridLines : public PlotObject {
 public:
  void Draw(Surface& surface, DrawContext& context) override;
};

class Axes : public PlotObject {
 public:
  void Draw(Surface& surface, DrawContext& context) override;
};

}  // namespace torven
