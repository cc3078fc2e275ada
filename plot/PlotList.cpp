// Plotted datasets and the list of them with selections and selector circles.
#include "plot/PlotList.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "plot/Transform.h"

namespace torven {

const Color g_plotColors[32] = {Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 255, 128), Rgb(128, 0, 255),
                                Rgb(128, 255, 0)};  // the rest black

namespace {
EllipticRegion SelectorRegion(int k) { return {{15 * k, 0, 15 * k + 15, 15}}; }
}  // namespace

bool CTorven::VisibleRange(const C2D_Transform& view, int& first, int& last) const {
  if (!m_pDataset || m_pDataset->GetPointCount() == 0) return false;
  // x is an angle in a polar view, and where x goes back and forth (a closed curve, a
  // hysteresis loop) the points in the window's x range are no run: every point takes part
  // and the clipping does the rest.
  if (view.IsPolar() || !m_pDataset->IsSortedByX()) {
    first = 0;
    last = m_pDataset->GetPointCount() - 1;
    return true;
  }
  const auto& w = view.m_window;
  return m_pDataset->GetRange(w[0], w[1], first, last);
}

namespace {

bool IsFinite(const DPOINT& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool Inside(const DBOX& box, const DPOINT& p) {
  return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

POINT Rounded(const DPOINT& p) { return {ToDevice(p.x), ToDevice(p.y)}; }

// The plot rectangle widened by its own size on every side (at least 64 pixels): segments
// are cut to it in double before they become device integers, so that no coordinate is
// clamped (which would bend a line) or leaves the 16 bits of a metafile.
DBOX GuardBox(const RECT& r) {
  const double g = std::max({r.right - r.left, r.bottom - r.top, 64});
  return {r.left - g, r.top - g, r.right + g, r.bottom + g};
}

// Draws a → b as a line whose visible part lies where the mathematics puts it; pen is the
// surface's current position, kept up to date.
void DrawSegment(Surface& surface, const RECT& r, const DBOX& guard, DPOINT a, DPOINT b,
                 POINT& pen) {
  POINT pa = Rounded(a), pb = Rounded(b);
  if (!Inside(guard, a) || !Inside(guard, b)) {
    if (!ClipSegment(a, b, guard)) return;
    pa = Rounded(a);
    pb = Rounded(b);
  } else if (!PtInRect(r, pa) && !PtInRect(r, pb) &&
             (std::max(pa.x, pb.x) < r.left || std::min(pa.x, pb.x) >= r.right ||
              std::max(pa.y, pb.y) < r.top || std::min(pa.y, pb.y) >= r.bottom)) {
    return;  // both ends outside, on one side of the rectangle
  }
  if (!(pen == pa)) surface.MoveTo(pa.x, pa.y);
  surface.LineTo(pb.x, pb.y);
  pen = pb;
}

}  // namespace

void CTorven::Draw(Surface& surface, DrawContext& context) {
  const C2D_Transform& view = context.view;
  Pen previous = surface.SelectPen(MakePen());
  switch (m_symbol) {
    case SYMBOL_POINT:
      DrawPoints(surface, view);
      break;
    case SYMBOL_LINE_POINT:
      DrawPoints(surface, view);
      DrawLines(surface, view);
      break;
    case SYMBOL_STICK:
      DrawSticks(surface, view);
      break;
    default:
      DrawLines(surface, view);
      break;
  }
  surface.SelectPen(previous);
}

namespace {

// The last of the points k … last whose x falls on device column `column` (x in order: they
// are one run from k), by a galloping search.
int RunEnd(const float* points, std::size_t d, int k, int last, int column,
           const C2D_Transform::AxisMap& mapX) {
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

void CTorven::DrawPoints(Surface& surface, const C2D_Transform& view) {
  int first, last;
  if (!VisibleRange(view, first, last)) return;
  int size = surface.DeviceWidth() / m_markerDivisor;
  if (size % 2 == 0) ++size;
  int half = size / 2;
  if (half == 0) half = 1;
  const RECT& r = view.m_rect;
  const float* points = m_pDataset->GetPoints();
  const std::size_t d = m_pDataset->GetDimension();
  auto exact = [&](int k) { return view.WorldToDeviceExact(points + k * d); };
  // Many more points than columns, x in order and linear: a pixel column's markers are
  // found from the summary of y, by the rows its blocks of points span (see below).
  const LevelOfDetail* summary = m_pDataset->SummaryOfY();
  const bool columns = m_bColumnSpans && summary && !view.IsPolar() && !view.m_logX &&
                       last - first + 1 > 2 * static_cast<long long>(r.right - r.left);
  const C2D_Transform::AxisMap mapX = view.AxisMapOf(0), mapY = view.AxisMapOf(1);
  std::optional<ColumnCover> cover;
  if (columns && r.bottom >= r.top) cover.emplace(r.top, r.bottom, half);
  POINT drawn{INT_MIN, INT_MIN};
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
    const POINT p = Rounded(e);
    if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom) continue;
    if (p == drawn) continue;  // the same marker again would change no pixel
    surface.FillPixels({p.x - half, p.y - half, p.x + half + 1, p.y + half + 1}, m_color);
    drawn = p;
  }
}

void CTorven::DrawLines(Surface& surface, const C2D_Transform& view) {
  int first, last;
  if (!VisibleRange(view, first, last)) return;
  // Lines run on to the points just outside the window.
  if (first > 0) --first;
  if (last < m_pDataset->GetPointCount() - 1) ++last;
  const RECT& r = view.m_rect;
  const DBOX guard = GuardBox(r);
  const float* points = m_pDataset->GetPoints();
  const std::size_t d = m_pDataset->GetDimension();
  bool started = false;  // a finite point came before, since the last missing one
  DPOINT prevExact;
  POINT prev{}, pen{INT_MIN, INT_MIN};
  auto exact = [&](int k) { return view.WorldToDeviceExact(points + k * d); };
  // Many more points than columns, x in order, x linear and not an angle: a column's run of
  // points is one vertical span (see below). Otherwise every point is visited as it comes.
  const LevelOfDetail* summary = m_pDataset->SummaryOfY();
  const bool columns = m_bColumnSpans && summary && !view.IsPolar() && !view.m_logX &&
                       last - first + 1 > 2 * static_cast<long long>(r.right - r.left);
  const C2D_Transform::AxisMap mapX = view.AxisMapOf(0), mapY = view.AxisMapOf(1);
  int direct = -1;  // points up to this one are drawn one by one (their column needs it)
  // A segment that stays on its pixel is skipped; a missing value (NaN) leaves a gap.
  for (int k = first; k <= last; ++k) {
    const DPOINT e = exact(k);
    if (!IsFinite(e)) {
      started = false;
      continue;
    }
    const POINT p = Rounded(e);
    if (!started) {
      started = true;
      if (Inside(guard, e)) {
        surface.MoveTo(p.x, p.y);
        pen = p;
      }
    } else {
      if (p == prev) continue;
      DrawSegment(surface, r, guard, prevExact, e, pen);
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
      pen = POINT{p.x, y1 + 1};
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

void CTorven::DrawSticks(Surface& surface, const C2D_Transform& view) {
  int first, last;
  if (!VisibleRange(view, first, last)) return;
  const RECT& r = view.m_rect;
  const DBOX guard = GuardBox(r);
  const float* points = m_pDataset->GetPoints();
  const std::size_t d = m_pDataset->GetDimension();
  POINT pen{INT_MIN, INT_MIN};
  for (int k = first; k <= last; ++k) {
    // A log axis has no 0: sticks stand on the bottom of the view there.
    const float base[2] = {points[k * d], view.m_logY ? view.m_window[2] : 0.0f};
    DrawSegment(surface, r, guard, view.WorldToDeviceExact(base),
                view.WorldToDeviceExact(points + k * d), pen);
  }
}

int CPlotList::IndexOf(const CTorven* item) const {
  for (std::size_t i = 0; i < m_nodes.size(); ++i)
    if (m_nodes[i].item.get() == item) return static_cast<int>(i);
  return -1;
}

Color CPlotList::NextColor() const {
  for (Color c : g_plotColors) {
    bool used = std::any_of(m_nodes.begin(), m_nodes.end(),
                            [c](const Node& n) { return n.item->m_color == c; });
    if (!used) return c;
  }
  return g_plotColors[0];
}

void CPlotList::Add(std::unique_ptr<CTorven> item) {
  if (!item) return;
  item->SetAttributes(PS_SOLID, 1, NextColor());
  const int k = Count();
  CTorven* added = item.get();
  m_nodes.push_back({std::move(item), SelectorRegion(k)});
  if (k == 0) m_pSecond = added;
  m_pActive = added;
}

std::unique_ptr<CTorven> CPlotList::Remove(const CTorven* item) {
  int i = IndexOf(item);
  if (i < 0) return nullptr;
  auto neighbour = [&]() -> CTorven* {
    if (i > 0) return m_nodes[i - 1].item.get();
    if (i + 1 < Count()) return m_nodes[i + 1].item.get();
    return nullptr;
  };
  if (m_pActive == item) m_pActive = neighbour();
  if (m_pSecond == item) m_pSecond = neighbour();
  std::unique_ptr<CTorven> owned = std::move(m_nodes[i].item);
  m_nodes.erase(m_nodes.begin() + i);
  // The circles stay packed from the left in list order.
  for (int k = i; k < Count(); ++k) m_nodes[k].region = SelectorRegion(k);
  return owned;
}

CTorven* CPlotList::HitTest(int x, int y) const {
  for (const Node& n : m_nodes)
    if (n.region.Contains({x, y})) return n.item.get();
  return nullptr;
}

bool CPlotList::SetActive(CTorven* item) {
  if (IndexOf(item) < 0) return false;
  m_pActive = item;
  return true;
}

bool CPlotList::SetSecond(CTorven* item) {
  if (IndexOf(item) < 0) return false;
  m_pSecond = item;
  return true;
}

CTorven* CPlotList::FindByDataset(const CDataset* dataset) const {
  for (const Node& n : m_nodes)
    if (n.item->m_pDataset == dataset) return n.item.get();
  return nullptr;
}

void CPlotList::PaintSelectors(Surface& surface) const {
  const Brush white{Rgb(255, 255, 255)};
  for (const Node& n : m_nodes) {
    const Brush itemBrush{n.item->m_color};
    Brush previous = surface.SelectBrush(itemBrush);
    surface.FillRegion(n.region, white);
    if (n.item.get() == m_pActive) {
      surface.PaintRegion(n.region);
    } else if (n.item.get() == m_pSecond) {
      surface.FrameRegion(n.region, itemBrush, 3, 3);
    } else {
      surface.FrameRegion(n.region, itemBrush, 1, 1);
    }
    surface.SelectBrush(previous);
  }
}

void CPlotList::DrawAll(Surface& surface, DrawContext& context) const {
  for (const Node& n : m_nodes) n.item->Draw(surface, context);
}

std::array<float, 4> CPlotList::Extrema() const {
  if (m_nodes.empty()) return {-1, 1, -1, 1};
  std::array<float, 4> e{};
  bool first = true;
  for (const Node& n : m_nodes) {
    const float* x = n.item->m_pDataset->GetExtrema();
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

std::array<float, 2> CPlotList::PositiveMinima() const {
  std::array<float, 2> low{NAN, NAN};
  for (const Node& n : m_nodes) {
    const CDataset& d = *n.item->m_pDataset;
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
