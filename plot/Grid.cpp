// Grids: Cartesian frame, lines, axes and labels; polar circles and radial lines.
#include "plot/Grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "data/NumberText.h"
#include "plot/LabelFormat.h"
#include "plot/Transform.h"

namespace torven {

LabelFont::LabelFont(Surface& surface, const Font& font)
    : m_surface(surface), m_made(surface.CanCreateFont(font)) {
  if (m_made) m_previous = surface.SelectFont(font);
}

LabelFont::~LabelFont() {
  if (m_made) m_surface.SelectFont(m_previous);
}

Grid::Grid() {
  SetAttributes(PenStyle::Dot, 1, Rgb(0, 0, 0));
  m_frame = std::make_unique<GridFrame>(10, 10);
  m_frame->SetAttributes(PenStyle::Solid, 1, m_color);
  m_lines = std::make_unique<GridLines>();
  m_lines->SetAttributes(PenStyle::Dot, 1, m_color);
  m_axes = std::make_unique<Axes>();
  m_axes->SetAttributes(PenStyle::Solid, 1, m_color);
}

void Grid::SetTicks(int nx, int ny) {
  if (nx <= 0 || ny <= 0) return;
  m_frame = std::make_unique<GridFrame>(nx, ny);
}

void Grid::GetTicks(int& nx, int& ny) const {
  nx = m_frame->XTicks();
  ny = m_frame->YTicks();
}

void Grid::SetLines(bool on) {
  if (!on) {
    m_lines.reset();
  } else if (!m_lines) {
    m_lines = std::make_unique<GridLines>();
    m_lines->SetAttributes(PenStyle::Dot, 1, Rgb(0, 0, 0));
  }
}

GridSettings Grid::Settings() const {
  GridSettings s;
  s.lines = HasLines();
  GetTicks(s.xTicks, s.yTicks);
  return s;
}

void Grid::Apply(const GridSettings& settings) {
  SetLines(settings.lines);
  SetTicks(settings.xTicks, settings.yTicks);
}

void CartesianGrid::Draw(Surface& surface, DrawContext& context) {
  // The frame computes the tick positions that the lines and the labels use.
  if (m_frame) m_frame->Draw(surface, context);
  if (m_lines) m_lines->Draw(surface, context);
  if (m_axes) m_axes->Draw(surface, context);
}

bool CartesianGrid::DrawLabels(Surface& surface, DrawContext& context) {
  const LabelFont font(surface, LabelFontDescription());
  TextMetrics tm = surface.GetTextMetrics();
  const int h = tm.height, c = tm.averageCharWidth;
  const Rect& r = context.view.m_rect;
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  const auto& w = context.view.m_window;
  const int nx = context.xTickCount, ny = context.yTickCount;
  // In double: the window's extent may overflow a float.
  const double dx = (double(w[1]) - w[0]) / nx, dy = (double(w[3]) - w[2]) / ny;
  std::vector<double> xs, ys;
  for (int i = 0; i <= nx; ++i) xs.push_back(w[0] + i * dx);
  for (int j = 0; j <= ny; ++j) ys.push_back(w[3] - j * dy);
  const std::string xfmt = DistinctFormat(MakeLabelFormat(w[0], w[1], 'X'), xs);
  const std::string yfmt = DistinctFormat(MakeLabelFormat(w[2], w[3], 'Y'), ys);
  const int xw = std::max(FormatWidth(xfmt), 6), yw = std::max(FormatWidth(yfmt), 6);

  // Every label shows its whole number; each axis makes room for its widest label. The step
  // search needs room: with no width, or less than two lines of height, that axis gets no
  // labels rather than a search without end.
  if (nx > 0 && R - L > 0 && context.xLabels) {
    std::vector<std::string> texts;
    int lw = xw * c;
    for (int i = 0; i <= nx; ++i) {
      texts.push_back(LabelText(xfmt, xs[i]));
      lw = std::max(lw, surface.TextWidth(texts.back()));
    }
    int xstep = 2;
    while (xstep < nx && nx * lw / xstep > R - L) xstep *= 2;
    xstep = std::min(xstep, nx);
    // Centred under its tick, but kept on the surface when wider than the margin there.
    const int rightmost = surface.DeviceWidth() - lw;
    for (int i = 0; i <= nx; i += xstep)
      surface.TextOut(std::max(0, std::min(context.xTickPos[i] - lw / 2, rightmost)), B + h / 2,
                      texts[i]);
  }
  if (ny > 0 && (B - T) / 2 > 0) {
    int ystep = 2;
    while (ny * h / ystep > (B - T) / 2) ystep *= 2;
    ystep = std::min(ystep, ny);
    for (int j = 0; j <= ny; j += ystep) {
      const std::string text = LabelText(yfmt, ys[j]);
      const int width = std::max(yw * c, surface.TextWidth(text));
      surface.TextOut(L - c - width, context.yTickPos[j] - h / 2, text);
      context.yLabelRows.push_back(context.yTickPos[j]);
    }
  }
  return font.Made();
}

void RoundedGrid::Draw(Surface& surface, DrawContext& context) {
  const Rect& r = context.view.m_rect;
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  const CartesianTransform& view = context.view;
  const auto& w = view.m_window;
  m_x = view.m_logX ? MakeLogTicks(w[0], w[1], m_frame->XTicks())
                    : MakeRoundedTicks(w[0], w[1], m_frame->XTicks());
  m_timeScale.reset();
  if (context.timeX && !view.m_logX) {
    // Times at round steps of the clock or the calendar.
    m_timeScale = *context.timeX;
    m_time = MakeTimeTicks(w[0], w[1], *m_timeScale, m_frame->XTicks());
    m_x = RoundedTicks{m_time.step, m_time.values};
  }
  m_y = view.m_logY ? MakeLogTicks(w[2], w[3], m_frame->YTicks())
                    : MakeRoundedTicks(w[2], w[3], m_frame->YTicks());
  // Device positions as the transform places (and truncates) them.
  auto position = [&](double v, int axis) {
    const float p[2] = {axis == 0 ? static_cast<float>(v) : w[0],
                        axis == 1 ? static_cast<float>(v) : w[2]};
    const DPOINT d = view.WorldToDeviceExact(p);
    return ToDevice(axis == 0 ? d.x : d.y);
  };
  m_xPos.clear();
  m_yPos.clear();
  for (double v : m_x.values) m_xPos.push_back(position(v, 0));
  for (double v : m_y.values) m_yPos.push_back(position(v, 1));
  // Marks at the ticks inside the frame (none on its edges), then the minor ticks of a log
  // axis: half as long, no line, no label.
  std::vector<int> innerX, innerY;
  std::copy_if(m_xPos.begin(), m_xPos.end(), std::back_inserter(innerX),
               [&](int x) { return x > L && x < R; });
  std::copy_if(m_yPos.begin(), m_yPos.end(), std::back_inserter(innerY),
               [&](int y) { return y > T && y < B; });
  m_frame->DrawAt(surface, r, innerX, innerY, context.rightMarks);
  const int tw = (R - L) / 50, th = (B - T) / 50;
  Pen previous = surface.SelectPen(m_frame->MakePen());
  for (double v : m_x.minor) {
    const int x = position(v, 0);
    if (x <= L || x >= R) continue;
    surface.MoveTo(x, B);
    surface.LineTo(x, B - th / 2);
  }
  for (double v : m_y.minor) {
    const int y = position(v, 1);
    if (y <= T || y >= B) continue;
    surface.MoveTo(L, y);
    surface.LineTo(L + tw / 2, y);
  }
  surface.SelectPen(previous);
  if (m_lines) {
    for (int x : innerX) surface.DottedLine(x, T, B - T, true, m_lines->m_color);
    for (int y : innerY) surface.DottedLine(L, y, R - L, false, m_lines->m_color);
  }
  if (m_axes) m_axes->Draw(surface, context);
}

bool RoundedGrid::DrawLabels(Surface& surface, DrawContext& context) {
  const LabelFont font(surface, LabelFontDescription());
  const TextMetrics tm = surface.GetTextMetrics();
  const int h = tm.height, c = tm.averageCharWidth;
  const Rect& r = context.view.m_rect;
  // Every k-th tick, k the smallest that keeps the labels a character apart (x) or a line
  // apart (y); the labelled ones are multiples of k steps, so 0 keeps its label.
  auto every = [](const std::vector<int>& pos, int room) {
    const int gap = pos.size() > 1 ? std::abs(pos[1] - pos[0]) : room;
    int k = 1;
    while (gap > 0 && gap * k < room) ++k;
    return gap > 0 ? k : static_cast<int>(pos.size()) + 1;
  };
  std::vector<std::string> xs;
  if (m_timeScale) xs = TimeLabels(m_time, *m_timeScale);
  else
    for (double v : m_x.values) xs.push_back(RoundedLabel(v, m_x));
  int widest = 0;
  for (const std::string& x : xs) widest = std::max(widest, surface.TextWidth(x));
  const int kx = every(m_xPos, widest + c);
  // Times: every kx-th from the first, the date written where it changes among those.
  if (m_timeScale) xs = TimeLabels(m_time, *m_timeScale, kx);
  const int rightmost = surface.DeviceWidth();
  for (std::size_t i = 0; context.xLabels && i < xs.size(); ++i) {
    if (m_timeScale ? xs[i].empty()
                    : (m_x.log ? static_cast<long long>(i) : std::llround(m_x.values[i] / m_x.step)) % kx != 0)
      continue;
    const int width = surface.TextWidth(xs[i]);
    surface.TextOut(std::max(0, std::min(m_xPos[i] - width / 2, rightmost - width)),
                    r.bottom + h / 2, xs[i]);
  }
  const int ky = every(m_yPos, 2 * h);
  for (std::size_t j = 0; j < m_y.values.size(); ++j) {
    if ((m_y.log ? static_cast<long long>(j) : std::llround(m_y.values[j] / m_y.step)) % ky != 0)
      continue;
    const std::string text = RoundedLabel(m_y.values[j], m_y);
    surface.TextOut(r.left - c - surface.TextWidth(text), m_yPos[j] - h / 2, text);
    context.yLabelRows.push_back(m_yPos[j]);
  }
  return font.Made();
}

PolarGrid::PolarGrid() {
  SetAttributes(PenStyle::Solid, m_penWidth, Rgb(64, 64, 64));
  m_frame = std::make_unique<GridFrame>(8, 10);  // 8 radial lines, 10 circles
  m_frame->SetAttributes(PenStyle::Solid, 1, Rgb(0, 0, 0));
}

void PolarGrid::Draw(Surface& surface, DrawContext& context) {
  const CartesianTransform& view = context.view;
  Pen previous = surface.SelectPen(MakePen());
  const float rmax = view.RequestedWindow()[1];
  const float origin[2] = {0, 0};
  const Point centre = view.WorldToDevice(origin);
  const int nx = m_frame->XTicks(), ny = m_frame->YTicks();
  constexpr float kPi = 3.1415927f, kHalfPi = 1.5707964f;
  // Largest circle first: each is filled white, so every outline stays visible.
  for (int t = ny; t >= 1; --t) {
    const float r = t * rmax / ny;
    const float p1[2] = {kPi, r}, p2[2] = {0, r}, p3[2] = {-kHalfPi, r}, p4[2] = {kHalfPi, r};
    Point a = view.WorldToDevice(p1), b = view.WorldToDevice(p2), c = view.WorldToDevice(p3),
          d = view.WorldToDevice(p4);
    surface.Ellipse(a.x, c.y, b.x, d.y);
  }
  for (int v = 0; v < nx; ++v) {
    const float theta = static_cast<float>(v * 6.283185307179586 / nx);
    const float end[2] = {theta, rmax};
    Point e = view.WorldToDevice(end);
    surface.MoveTo(centre.x, centre.y);
    surface.LineTo(e.x, e.y);
  }
  surface.SelectPen(previous);
}

}  // namespace torven
