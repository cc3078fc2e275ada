// The parts of a Cartesian grid: frame with tick marks, dotted grid lines, zero axes.
#include "plot/Decorations.h"

#include <algorithm>
#include <cstdint>

#include "plot/Transform.h"

int g_nXTicks = 10;
int g_nYTicks = 10;
int g_xTickPos[TICK_TABLE_SIZE];
int g_yTickPos[TICK_TABLE_SIZE];

CGridFrame::CGridFrame(int nx, int ny) {
  if (nx >= 0) g_nXTicks = std::min(nx, TICKS_MAX);
  if (ny >= 0) g_nYTicks = std::min(ny, TICKS_MAX);
}

void CGridFrame::Draw(Surface& surface) {
  if (!g_pTransform) return;
  const RECT& r = g_pTransform->m_rect;
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  Pen previous = surface.SelectPen(MakePen());
  surface.MoveTo(L, T);
  surface.LineTo(R, T);
  surface.LineTo(R, B);
  surface.LineTo(L, B);
  surface.LineTo(L, T);
  const int tw = (R - L) / 50, th = (B - T) / 50;
  const int nx = g_nXTicks, ny = g_nYTicks;
  if (nx > 0)
    for (int i = 0; i <= nx; ++i) g_xTickPos[i] = static_cast<int>(std::int64_t(R - L) * i / nx + L);
  if (ny > 0)
    for (int j = 0; j <= ny; ++j) g_yTickPos[j] = static_cast<int>(std::int64_t(B - T) * j / ny + T);
  for (int i = 1; i < nx; ++i) {
    int x = g_xTickPos[i];
    surface.MoveTo(x, T);
    surface.LineTo(x, T + th);
    surface.MoveTo(x, B);
    surface.LineTo(x, B - th);
  }
  for (int j = 1; j < ny; ++j) {
    int y = g_yTickPos[j];
    surface.MoveTo(L, y);
    surface.LineTo(L + tw, y);
    surface.MoveTo(R, y);
    surface.LineTo(R - tw, y);
  }
  surface.SelectPen(previous);
}

void CGridLines::Draw(Surface& surface) {
  if (!g_pTransform) return;
  const RECT& r = g_pTransform->m_rect;
  for (int i = 1; i < g_nXTicks; ++i)
    surface.DottedLine(g_xTickPos[i], r.top, r.bottom - r.top, true, m_color);
  for (int j = 1; j < g_nYTicks; ++j)
    surface.DottedLine(r.left, g_yTickPos[j], r.right - r.left, false, m_color);
}

void CAxes::Draw(Surface& surface) {
  if (!g_pTransform) return;
  const RECT& r = g_pTransform->m_rect;
  const auto& w = g_pTransform->m_window;
  const float origin[2] = {0, 0};
  POINT p = g_pTransform->WorldToDevice(origin);
  // With the surface's current pen: the frame has put its own back.
  if (w[0] < 0 && 0 < w[1]) {
    surface.MoveTo(p.x, r.top);
    surface.LineTo(p.x, r.bottom);
  }
  if (w[2] < 0 && 0 < w[3]) {
    surface.MoveTo(r.left, p.y);
    surface.LineTo(r.right, p.y);
  }
}
