// The parts of a Cartesian grid: frame with tick marks, dotted grid lines, zero axes.
#include "plot/Decorations.h"

#include <algorithm>
#include <cstdint>

#include "plot/Transform.h"

namespace torven {

// A negative count leaves the member's default, while 0 is kept and means no ticks. The limit is
// one below the table size because n intervals need n + 1 positions: 99 fills entries 0 to 99.
GridFrame::GridFrame(int nx, int ny) {
  if (nx >= 0) m_nx = std::min(nx, TICKS_MAX);
  if (ny >= 0) m_ny = std::min(ny, TICKS_MAX);
}

void GridFrame::Draw(Surface& surface, DrawContext& context) {
  const Rect& r = context.view.m_rect;
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  const int nx = m_nx, ny = m_ny;
  context.xTickCount = nx;
  context.yTickCount = ny;
  auto& xs = context.xTickPos;
  auto& ys = context.yTickPos;
  // The product is taken in 64 bits so that it can't overflow, and divided last so that rounding
  // doesn't add up. With L = 0, R = 605 and nx = 10, tick 1 is at 60 and tick 10 exactly at 605. A
  // count of 0 skips the division.
  if (nx > 0)
    for (int i = 0; i <= nx; ++i) xs[i] = static_cast<int>(std::int64_t(R - L) * i / nx + L);
  if (ny > 0)
    for (int j = 0; j <= ny; ++j) ys[j] = static_cast<int>(std::int64_t(B - T) * j / ny + T);
  // The inner ticks get marks; the corners none.
  DrawAt(surface, r, std::vector<int>(xs.begin() + 1, xs.begin() + std::max(nx, 1)),
         std::vector<int>(ys.begin() + 1, ys.begin() + std::max(ny, 1)), context.rightMarks);
}

void GridFrame::DrawAt(Surface& surface, const Rect& r, const std::vector<int>& xs,
                        const std::vector<int>& ys, bool rightMarks) const {
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  Pen previous = surface.SelectPen(MakePen());
  // Each line leaves out its end point, so every corner is drawn by the side that starts there;
  // the outline must stay one closed path.
  surface.MoveTo(L, T);
  surface.LineTo(R, T);
  surface.LineTo(R, B);
  surface.LineTo(L, B);
  surface.LineTo(L, T);
  // Integer division: a side of 600 pixels gives marks of 12, one below 50 gives length 0.
  const int tw = (R - L) / 50, th = (B - T) / 50;
  for (int x : xs) {
    surface.MoveTo(x, T);
    surface.LineTo(x, T + th);
    surface.MoveTo(x, B);
    surface.LineTo(x, B - th);
  }
  for (int y : ys) {
    surface.MoveTo(L, y);
    surface.LineTo(L + tw, y);
    if (!rightMarks) continue;
    surface.MoveTo(R, y);
    surface.LineTo(R - tw, y);
  }
  surface.SelectPen(previous);
}

void GridLines::Draw(Surface& surface, DrawContext& context) {
  const Rect& r = context.view.m_rect;
  // Needs the frame drawn earlier in the same pass; until then the counts are 0 and no line is
  // drawn.
  for (int i = 1; i < context.xTickCount; ++i)
    surface.DottedLine(context.xTickPos[i], r.top, r.bottom - r.top, true, m_color);
  for (int j = 1; j < context.yTickCount; ++j)
    surface.DottedLine(r.left, context.yTickPos[j], r.right - r.left, false, m_color);
}

void Axes::Draw(Surface& surface, DrawContext& context) {
  const Rect& r = context.view.m_rect;
  const auto& w = context.view.m_window;
  const float origin[2] = {0, 0};
  Point p = context.view.WorldToDevice(origin);
  // With the surface's current pen: the frame has put its own back.
  if (w[0] < 0 && 0 < w[1]) {
    surface.MoveTo(p.x, r.top);
    surface.LineTo(p.x, r.bottom);
  }
  // Strict on both sides: with a window from 0 to 10, zero falls on the frame's edge and gets no
  // axis.
  if (w[2] < 0 && 0 < w[3]) {
    surface.MoveTo(r.left, p.y);
    surface.LineTo(r.right, p.y);
  }
}

}  // namespace torven
