// Plotted datasets and the list of them with selections and selector circles.
#include "plot/PlotList.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <cmath>
#include <optional>
#include <vector>

#include "plot/Transform.h"

namespace torven {

const Color g_plotColors[32] = {Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 255, 128), Rgb(128, 0, 255),
                                Rgb(128, 255, 0)};  // the rest black

namespace {
EllipticRegion SelectorRegion(int k) {
  return {{kSelectorHeight * k, 0, kSelectorHeight * k + kSelectorHeight, kSelectorHeight}};
}
}  // namespace

bool DatasetPlot::VisibleRange(const CartesianTransform& view, int& first, int& last) const {
  if (!m_dataset || m_dataset->GetPointCount() == 0) return false;
  // x is an angle in a polar view, and where x goes back and forth (a closed curve, a
  // hysteresis loop) the points in the window's x range are no run: every point takes part
  // and the clipping does the rest.
  if (view.IsPolar() || !m_dataset->IsSortedByX()) {
    first = 0;
    last = m_dataset->GetPointCount() - 1;
    return true;
  }
  const auto& w = view.m_window;
  return m_dataset->GetRange(w[0], w[1], first, last);
}

namespace {

bool IsFinite(const DPOINT& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool Inside(const DBOX& box, const DPOINT& p) {
  return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

Point Rounded(const DPOINT& p) { return {ToDevice(p.x), ToDevice(p.y)}; }

// The plot rectangle widened by its own size on every side (at least 64 pixels): segments
// are cut to it in double before they become device integers, so that no coordinate is
// clamped (which would bend a line) or leaves the 16 bits of a metafile.
DBOX GuardBox(const Rect& r) {
  const double g = std::max({r.right - r.left, r.bottom - r.top, 64});
  return {r.left - g, r.top - g, r.right + g, r.bottom + g};
}

// r widened by reach pixels on every side.
Rect Widened(const Rect& r, int reach) {
  return {r.left - reach, r.top - reach, r.right + reach, r.bottom + reach};
}

// Draws a → b as a line whose visible part lies where the mathematics puts it (r: where a
// pixel of it can show); pen is the surface's current position, kept up to date.
void DrawSegment(Surface& surface, const Rect& r, const DBOX& guard, DPOINT a, DPOINT b,
                 Point& pen) {
  Point pa = Rounded(a), pb = Rounded(b);
  if (!Inside(guard, a) || !Inside(guard, b)) {
    if (!ClipSegment(a, b, guard)) return;
    pa = Rounded(a);
    pb = Rounded(b);
  } else if (!InRect(r, pa) && !InRect(r, pb) &&
             (std::max(pa.x, pb.x) < r.left || std::min(pa.x, pb.x) >= r.right ||
              std::max(pa.y, pb.y) < r.top || std::min(pa.y, pb.y) >= r.bottom)) {
    return;  // both ends outside, on one side of the rectangle
  }
  if (!(pen == pa)) surface.MoveTo(pa.x, pa.y);
  surface.LineTo(pb.x, pb.y);
  pen = pb;
}

}  // namespace

void DatasetPlot::DrawRemote(Surface& surface, DrawContext& context, RemoteSource& remote) {
  const CartesianTransform& view = context.view;
  ColumnMap map;
  map.columns = !view.IsPolar() && !view.m_logX;
  if (map.columns) {
    const CartesianTransform::AxisMap x = view.AxisMapOf(0);
    map = {x.origin, x.pixels, x.extent, x.edge, view.m_window[0], view.m_window[1], view.m_rect.right - view.m_rect.left,
           true, view.m_logY};
  } else {
    map.low = -std::numeric_limits<float>::max();
    map.high = std::numeric_limits<float>::max();
  }
  std::vector<float> points;
  std::string error;
  if (context.remoteReady) remote.AskView(map, points, *context.remoteReady);
  else if (!remote.ViewPoints(map, points, error)) return;  // the source keeps the reason
  // The view's points as a dataset here, drawn as any: the same pixels as all of them.
  RealDataset shown(static_cast<int>(points.size() / 2), m_dataset->GetName(), "");
  if (shown.LacksMemory()) return;
  if (!points.empty()) std::memcpy(shown.GetPoints(), points.data(), points.size() * sizeof(float));
  shown.ComputeExtrema();
  Dataset* const kept = m_dataset;
  m_dataset = &shown;
  Draw(surface, context);
  m_dataset = kept;
}

void DatasetPlot::Draw(Surface& surface, DrawContext& context) {
  // Times of another origin than the axis's: drawn in a view shifted by the difference.
  const std::optional<TimeScale> time = m_dataset ? m_dataset->XTime() : std::nullopt;
  if (context.timeX && time && time->origin != context.timeX->origin) {
    const double shift = context.timeX->origin - time->origin;
    const std::unique_ptr<CartesianTransform> shifted = context.view.ScaledToDevice(1);
    auto w = shifted->m_window;
    shifted->SetWindow({static_cast<float>(w[0] + shift), static_cast<float>(w[1] + shift), w[2], w[3]});
    DrawContext own(*shifted);
    own.pixelScale = context.pixelScale;
    own.remoteReady = context.remoteReady;
    Draw(surface, own);
    return;
  }
  if (RemoteSource* remote = m_dataset ? m_dataset->Remote() : nullptr) {
    DrawRemote(surface, context, *remote);
    return;
  }
  const CartesianTransform& view = context.view;
  Pen pen = MakePen();
  pen.width = std::max(1, static_cast<int>(std::lround(pen.width * context.pixelScale)));
  // A segment outside the rectangle is left out only when its widest pen cannot reach in.
  const int reach = pen.width > 1 ? pen.width : 0;
  Pen previous = surface.SelectPen(pen);
  switch (m_symbol) {
    case SYMBOL_POINT:
      DrawPoints(surface, context);
      break;
    case SYMBOL_LINE_POINT:
      DrawPoints(surface, context);
      DrawLines(surface, view, reach);
      break;
    case SYMBOL_STICK:
      DrawSticks(surface, view, reach);
      break;
    default:
      DrawLines(surface, view, reach);
      break;
  }
  if (m_errorBars && !view.IsPolar()) DrawErrorBars(surface, context, reach);
  surface.SelectPen(previous);
}

namespace {

// The last of the points k … last whose x falls on device column `column` (x in order: they
// are one run from k), by a galloping search.
int RunEnd(const float* points, std::size_t d, int k, int last, int column,
           const CartesianTransform::AxisMap& mapX) {
  auto in = [&](int i) { return ToDevice(mapX(points[i * d])) == column; };
  int m = k, step = 1;
  while (m + step <= last && in(m + step)) m += step, step *= 2;
  for (; step > 0; step /= 2)
    if (m + step <= last && in(m + step)) m += step;
  return m;
}

// The rows a pixel column's markers cover, as markers are added: for each row, the first row
// not covered from it on (a union-find over the rows, so that asking whether a stretch of
// rows is covered costs next to nothing); a row that is its own is not covered.
class ColumnCover {
 public:
  ColumnCover(int top, int bottom, int half)
      : m_top(top - half), m_half(half), m_next(bottom + half - m_top + 2) {}

  void Clear() {
    for (std::size_t i = 0; i < m_next.size(); ++i) m_next[i] = static_cast<int>(i);
  }
  // A marker centred on row (within the rows given).
  void Add(int row) {
    for (int i = Next(row - m_half - m_top); i <= row + m_half - m_top; i = Next(i))
      m_next[i] = i + 1;
  }
  // Whether every marker centred between rows a and b (a <= b) would change nothing.
  bool Covers(int a, int b) { return Next(a - m_half - m_top) > b + m_half - m_top; }
  // Calls fill(first, last) for each stretch of covered rows.
  template <class Fill>
  void ForEachStretch(Fill fill) {
    const int n = static_cast<int>(m_next.size()) - 1;  // the last entry only ends chains
    for (int i = 0; i < n;) {
      if (m_next[i] == i) {
        ++i;
        continue;
      }
      const int end = Next(i);  // the first row not covered after the stretch
      fill(i + m_top, end - 1 + m_top);
      i = end;
    }
  }

 private:
  int Next(int i) {
    while (m_next[i] != i) i = m_next[i] = m_next[m_next[i]];
    return i;
  }
  int m_top, m_half;
  std::vector<int> m_next;
};

}  // namespace

int DatasetPlot::MarkerHalf(Surface& surface, double pixelScale) const {
  int size = m_markerSize > 0 ? m_markerSize : surface.DeviceWidth() / m_markerDivisor;
  if (size % 2 == 0) ++size;
  int half = size / 2;
  if (half == 0) half = 1;
  // On a finer device the marker keeps its size in layout pixels.
  if (pixelScale != 1) half = std::max(1, static_cast<int>(std::lround((2 * half + 1) * pixelScale)) / 2);
  return half;
}

void DatasetPlot::DrawPoints(Surface& surface, const DrawContext& context) {
  const CartesianTransform& view = context.view;
  int first, last;
  if (!VisibleRange(view, first, last)) return;
  const int half = MarkerHalf(surface, context.pixelScale);
  const Rect& r = view.m_rect;
  const float* points = m_dataset->GetPoints();
  const std::size_t d = m_dataset->GetDimension();
  auto exact = [&](int k) { return view.WorldToDeviceExact(points + k * d); };
  // Many more points than columns, x in order and linear: a pixel column's markers are
  // found from the summary of y, by the rows its blocks of points span (see below).
  const LevelOfDetail* summary = m_dataset->SummaryOfY();
  const bool columns = m_columnSpans && summary && !view.IsPolar() && !view.m_logX &&
                       last - first + 1 > 2 * static_cast<long long>(r.right - r.left);
  const CartesianTransform::AxisMap mapX = view.AxisMapOf(0), mapY = view.AxisMapOf(1);
  std::optional<ColumnCover> cover;
  if (columns && r.bottom >= r.top) cover.emplace(r.top, r.bottom, half);
  Point drawn{INT_MIN, INT_MIN};
  for (int k = first; k <= last; ++k) {
    const DPOINT e = exact(k);
    if (cover && std::isfinite(e.x)) {
      const int x = ToDevice(e.x);
      const int m = RunEnd(points, d, k, last, x, mapX);
      if (x >= r.left && x <= r.right) {
        // Markers centred on rows a and b cover every row from a to b when a square
        // reaches the next (b − a <= 2·half + 1); a value's row never decreases or never
        // increases with the value, so the values of a block lie on rows between those of
        // its least and greatest, which are values of points. A block is looked at more
        // closely only when it can add a row not covered yet.
        auto row = [&](float y) { return ToDevice(mapY(y)); };
        cover->Clear();
        summary->Visit(points, k, m, [&](float low, float high, bool finite) {
          if (!finite || (view.m_logY && !(low > 0))) return false;
          int a = row(low), b = low == high ? a : row(high);
          if (a > b) std::swap(a, b);
          if (b < r.top || a > r.bottom) return true;
          if (a < r.top || b > r.bottom) return false;
          if (cover->Covers(a, b)) return true;
          cover->Add(a);
          cover->Add(b);
          return b - a <= 2 * half + 1;
        });
        cover->ForEachStretch([&](int top, int bottom) {
          surface.FillPixels({x - half, top, x + half + 1, bottom + 1}, m_color);
        });
      }
      k = m;
      continue;
    }
    if (!IsFinite(e)) continue;  // a missing value has no marker
    const Point p = Rounded(e);
    if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom) continue;
    if (p == drawn) continue;  // the same marker again would change no pixel
    surface.FillPixels({p.x - half, p.y - half, p.x + half + 1, p.y + half + 1}, m_color);
    drawn = p;
  }
}

void DatasetPlot::DrawLines(Surface& surface, const CartesianTransform& view, int reach) {
  int first, last;
  if (!VisibleRange(view, first, last)) return;
  // Lines run on to the points just outside the window.
  if (first > 0) --first;
  if (last < m_dataset->GetPointCount() - 1) ++last;
  const Rect& r = view.m_rect;
  const Rect shown = Widened(r, reach);
  const DBOX guard = GuardBox(r);
  const float* points = m_dataset->GetPoints();
  const std::size_t d = m_dataset->GetDimension();
  bool started = false;  // a finite point came before, since the last missing one
  DPOINT prevExact;
  Point prev{}, pen{INT_MIN, INT_MIN};
  auto exact = [&](int k) { return view.WorldToDeviceExact(points + k * d); };
  // Many more points than columns, x in order, x linear and not an angle: a column's run of
  // points is one vertical span (see below). Otherwise every point is visited as it comes.
  const LevelOfDetail* summary = m_dataset->SummaryOfY();
  const bool columns = m_columnSpans && summary && !view.IsPolar() && !view.m_logX &&
                       last - first + 1 > 2 * static_cast<long long>(r.right - r.left);
  const CartesianTransform::AxisMap mapX = view.AxisMapOf(0), mapY = view.AxisMapOf(1);
  int direct = -1;  // points up to this one are drawn one by one (their column needs it)
  // A segment that stays on its pixel is skipped; a missing value (NaN) leaves a gap.
  for (int k = first; k <= last; ++k) {
    const DPOINT e = exact(k);
    if (!IsFinite(e)) {
      started = false;
      continue;
    }
    const Point p = Rounded(e);
    if (!started) {
      started = true;
      if (Inside(guard, e)) {
        surface.MoveTo(p.x, p.y);
        pen = p;
      }
    } else {
      if (p == prev) continue;
      DrawSegment(surface, shown, guard, prevExact, e, pen);
    }
    prev = p;
    prevExact = e;
    if (!columns || k <= direct || p.x < guard.left || p.x > guard.right) continue;
    // The points k … m in p's column, m the last (x in order: they are one run).
    const int m = RunEnd(points, d, k, last, p.x, mapX);
    if (m == k || m == last) {
      direct = m;
      continue;
    }
    // Drawn point by point, a column's vertical segments cover every pixel between its
    // lowest and highest point except, at most, its last drawn point's, which the segment
    // on to the next point starts with. So when all of them and the next point are finite,
    // one span from the lowest to the highest pixel draws the same pixels.
    const LevelOfDetail::Extent extent = summary->Range(points, k, m);
    if (!extent.finite || (view.m_logY && !(extent.low > 0)) || !IsFinite(exact(m + 1))) {
      direct = m;
      continue;
    }
    const double a = mapY(extent.low), b = mapY(extent.high);
    // Beyond the guard box nothing shows (and a metafile's coordinates stay in 16 bits).
    const int y0 = ToDevice(std::max(std::min(a, b), guard.top));
    const int y1 = ToDevice(std::min(std::max(a, b), guard.bottom));
    if (y0 <= y1) {
      surface.MoveTo(p.x, y0);
      surface.LineTo(p.x, y1 + 1);
      pen = Point{p.x, y1 + 1};
    }
    // The last point drawn of the run (the first of its final points on one pixel) is where
    // the next segment starts, as drawing point by point would have it. A value's pixel
    // never decreases or never increases with the value, so a block whose least and
    // greatest values are on that pixel has all its values there.
    const int lastY = Rounded(exact(m)).y;
    const int j = 1 + summary->LastOutside(points, k, m, [&](float low, float high) {
      return ToDevice(mapY(low)) == lastY && ToDevice(mapY(high)) == lastY;
    });
    prevExact = exact(j);
    prev = Rounded(prevExact);
    k = m;
  }
}

void DatasetPlot::DrawErrorBars(Surface& surface, const DrawContext& context, int reach) {
  const ErrorBars& bars = m_dataset->Errors();
  const std::size_t n = static_cast<std::size_t>(m_dataset->GetPointCount());
  const bool hasX = bars.HasXFor(n), hasY = bars.HasYFor(n);
  if (!hasX && !hasY) return;
  const CartesianTransform& view = context.view;
  int first, last;
  if (!VisibleRange(view, first, last)) return;
  const Rect shown = Widened(view.m_rect, reach);
  const DBOX guard = GuardBox(view.m_rect);
  const int cap = MarkerHalf(surface, context.pixelScale);
  const float* points = m_dataset->GetPoints();
  const std::size_t d = m_dataset->GetDimension();
  Point pen{INT_MIN, INT_MIN};
  const auto bar = [&](float x0, float y0, float x1, float y1, bool vertical) {
    const float a[2] = {x0, y0}, b[2] = {x1, y1};
    const DPOINT from = view.WorldToDeviceExact(a), to = view.WorldToDeviceExact(b);
    if (!IsFinite(from) || !IsFinite(to)) return;
    DrawSegment(surface, shown, guard, from, to, pen);
    // A cap across each end; the segment leaves out its end point, so it is drawn one further.
    for (const DPOINT& end : {from, to}) {
      const DPOINT c0 = vertical ? DPOINT{end.x - cap, end.y} : DPOINT{end.x, end.y - cap};
      const DPOINT c1 = vertical ? DPOINT{end.x + cap + 1, end.y} : DPOINT{end.x, end.y + cap + 1};
      DrawSegment(surface, shown, guard, c0, c1, pen);
    }
  };
  for (int k = first; k <= last; ++k) {
    const float x = points[k * d], y = points[k * d + 1];
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (hasY) bar(x, y - bars.yLow[k], x, y + bars.yHigh[k], true);
    if (hasX) bar(x - bars.xLow[k], y, x + bars.xHigh[k], y, false);
  }
}

void DatasetPlot::DrawSticks(Surface& surface, const CartesianTransform& view, int reach) {
  int first, last;
  if (!VisibleRange(view, first, last)) return;
  const Rect& r = view.m_rect;
  const DBOX guard = GuardBox(r);
  const float* points = m_dataset->GetPoints();
  const std::size_t d = m_dataset->GetDimension();
  Point pen{INT_MIN, INT_MIN};
  for (int k = first; k <= last; ++k) {
    // A log axis has no 0: sticks stand on the bottom of the view there.
    const float base[2] = {points[k * d], view.m_logY ? view.m_window[2] : 0.0f};
    DrawSegment(surface, Widened(r, reach), guard, view.WorldToDeviceExact(base),
                view.WorldToDeviceExact(points + k * d), pen);
  }
}

int PlotList::IndexOf(const DatasetPlot* item) const {
  for (std::size_t i = 0; i < m_nodes.size(); ++i)
    if (m_nodes[i].item.get() == item) return static_cast<int>(i);
  return -1;
}

Color PlotList::NextColor() const {
  for (Color c : g_plotColors) {
    bool used = std::any_of(m_nodes.begin(), m_nodes.end(),
                            [c](const Node& n) { return n.item->m_color == c; });
    if (!used) return c;
  }
  return g_plotColors[0];
}

void PlotList::Add(std::unique_ptr<DatasetPlot> item) {
  if (!item) return;
  item->SetAttributes(PenStyle::Solid, 1, NextColor());
  const int k = Count();
  DatasetPlot* added = item.get();
  m_nodes.push_back({std::move(item), SelectorRegion(k)});
  if (k == 0) m_second = added;
  m_active = added;
}

std::unique_ptr<DatasetPlot> PlotList::Remove(const DatasetPlot* item) {
  int i = IndexOf(item);
  if (i < 0) return nullptr;
  auto neighbour = [&]() -> DatasetPlot* {
    if (i > 0) return m_nodes[i - 1].item.get();
    if (i + 1 < Count()) return m_nodes[i + 1].item.get();
    return nullptr;
  };
  if (m_active == item) m_active = neighbour();
  if (m_second == item) m_second = neighbour();
  std::unique_ptr<DatasetPlot> owned = std::move(m_nodes[i].item);
  m_nodes.erase(m_nodes.begin() + i);
  // The circles stay packed from the left in list order.
  for (int k = i; k < Count(); ++k) m_nodes[k].region = SelectorRegion(k);
  return owned;
}

DatasetPlot* PlotList::HitTest(int x, int y) const {
  for (const Node& n : m_nodes)
    if (n.region.Contains({x, y})) return n.item.get();
  return nullptr;
}

bool PlotList::SetActive(DatasetPlot* item) {
  if (IndexOf(item) < 0) return false;
  m_active = item;
  return true;
}

bool PlotList::SetSecond(DatasetPlot* item) {
  if (IndexOf(item) < 0) return false;
  m_second = item;
  return true;
}

DatasetPlot* PlotList::FindByDataset(const Dataset* dataset) const {
  for (const Node& n : m_nodes)
    if (n.item->m_dataset == dataset) return n.item.get();
  return nullptr;
}

void PlotList::PaintSelectors(Surface& surface) const {
  const Brush white{Rgb(255, 255, 255)};
  for (const Node& n : m_nodes) {
    const Brush itemBrush{n.item->m_color};
    Brush previous = surface.SelectBrush(itemBrush);
    surface.FillRegion(n.region, white);
    if (n.item.get() == m_active) {
      surface.PaintRegion(n.region);
    } else if (n.item.get() == m_second) {
      surface.FrameRegion(n.region, itemBrush, 3, 3);
    } else {
      surface.FrameRegion(n.region, itemBrush, 1, 1);
    }
    surface.SelectBrush(previous);
  }
}

void PlotList::DrawAll(Surface& surface, DrawContext& context) const {
  for (const Node& n : m_nodes) n.item->Draw(surface, context);
}

void PlotList::DrawSlot(Surface& surface, DrawContext& context, int slot) const {
  for (const Node& n : m_nodes)
    if (n.item->AxisSlot() == slot) n.item->Draw(surface, context);
}

namespace {
// A dataset's extrema, widened to the ends of its error bars when they are drawn.
std::array<float, 4> ExtremaOf(const DatasetPlot& item) {
  const Dataset& d = *item.m_dataset;
  const float* e = d.GetExtrema();
  std::array<float, 4> x{e[0], e[1], e[2], e[3]};
  const ErrorBars& bars = d.Errors();
  const std::size_t n = static_cast<std::size_t>(d.GetPointCount());
  if (!item.m_errorBars || bars.Empty() || !d.GetPoints()) return x;
  const float* p = d.GetPoints();
  const std::size_t k = d.GetDimension();
  const auto widen = [&](int axis, const std::vector<float>& low, const std::vector<float>& high) {
    if (low.size() != n || high.size() != n) return;
    for (std::size_t i = 0; i < n; ++i) {
      const float v = p[i * k + axis];
      if (!std::isfinite(v)) continue;
      if (std::isfinite(low[i])) x[2 * axis] = std::min(x[2 * axis], v - low[i]);
      if (std::isfinite(high[i])) x[2 * axis + 1] = std::max(x[2 * axis + 1], v + high[i]);
    }
  };
  widen(0, bars.xLow, bars.xHigh);
  widen(1, bars.yLow, bars.yHigh);
  // A little room beyond the bars' ends, so that the caps at the edges show whole.
  for (int axis = 0; axis < 2; ++axis) {
    const float room = (x[2 * axis + 1] - x[2 * axis]) / 50;
    if (!(room > 0) || !std::isfinite(room)) continue;
    x[2 * axis] -= room;
    x[2 * axis + 1] += room;
  }
  return x;
}
}  // namespace

std::optional<std::array<float, 4>> PlotList::SlotExtrema(int slot) const {
  std::optional<std::array<float, 4>> e;
  for (const Node& n : m_nodes) {
    if (n.item->AxisSlot() != slot) continue;
    const std::array<float, 4> own = ExtremaOf(*n.item);
    const float* x = own.data();
    if (!e) {
      e = std::array<float, 4>{x[0], x[1], x[2], x[3]};
      continue;
    }
    (*e)[0] = std::min((*e)[0], x[0]);
    (*e)[1] = std::max((*e)[1], x[1]);
    (*e)[2] = std::min((*e)[2], x[2]);
    (*e)[3] = std::max((*e)[3], x[3]);
  }
  return e;
}

std::array<float, 4> PlotList::Extrema() const {
  if (m_nodes.empty()) return {-1, 1, -1, 1};
  std::array<float, 4> e{};
  bool first = true;
  for (const Node& n : m_nodes) {
    const std::array<float, 4> own = ExtremaOf(*n.item);
    const float* x = own.data();
    if (first) {
      e = {x[0], x[1], x[2], x[3]};
      first = false;
      continue;
    }
    if (x[0] < e[0]) e[0] = x[0];
    if (x[1] > e[1]) e[1] = x[1];
    if (x[2] < e[2]) e[2] = x[2];
    if (x[3] > e[3]) e[3] = x[3];
  }
  return e;
}

std::array<float, 2> PlotList::PositiveMinima(int slot) const {
  std::array<float, 2> low{NAN, NAN};
  for (const Node& n : m_nodes) {
    if (slot >= 0 && n.item->AxisSlot() != slot) continue;
    const Dataset& d = *n.item->m_dataset;
    const float* p = d.GetPoints();
    const std::size_t k = d.GetDimension();
    for (int i = 0; i < d.GetPointCount(); ++i)
      for (int axis = 0; axis < 2; ++axis) {
        const float v = p[i * k + axis];
        if (v > 0 && std::isfinite(v) && !(v >= low[axis])) low[axis] = v;
      }
  }
  return low;
}

namespace {
constexpr struct {
  char letter;
  int symbol;
} kSymbolLetters[] = {
    {'l', SYMBOL_LINE}, {'p', SYMBOL_POINT}, {'+', SYMBOL_LINE_POINT}, {'S', SYMBOL_STICK}};
}  // namespace

int SymbolOfLetter(char letter) {
  for (const auto& s : kSymbolLetters)
    if (s.letter == letter) return s.symbol;
  return SYMBOL_LINE;
}

char LetterOfSymbol(int symbol) {
  for (const auto& s : kSymbolLetters)
    if (s.symbol == symbol) return s.letter;
  return 'l';
}

}  // namespace torven
