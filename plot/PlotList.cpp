// Plotted datasets and the list of them with selections and selector circles.
#include "plot/PlotList.h"

#include <algorithm>
#include <climits>

#include "plot/Transform.h"

const Color g_plotColors[32] = {Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 255, 128),
                                Rgb(128, 0, 255), Rgb(128, 255, 0)};  // the rest black

namespace {
EllipticRegion SelectorRegion(int k) { return {{15 * k, 0, 15 * k + 15, 15}}; }
}  // namespace

bool CTorven::VisibleRange(int& first, int& last) const {
  if (!m_pDataset || m_pDataset->GetPointCount() == 0 || !g_pTransform) return false;
  if (g_pTransform->IsPolar()) {
    // x is an angle there: the x range of the window says nothing about it.
    first = 0;
    last = m_pDataset->GetPointCount() - 1;
    return true;
  }
  const auto& w = g_pTransform->m_window;
  return m_pDataset->GetRange(w[0], w[1], first, last);
}

void CTorven::Draw(Surface& surface) {
  Pen previous = surface.SelectPen(MakePen());
  switch (m_symbol) {
    case SYMBOL_POINT: DrawPoints(surface); break;
    case SYMBOL_LINE_POINT:
      DrawPoints(surface);
      DrawLines(surface);
      break;
    case SYMBOL_STICK: DrawSticks(surface); break;
    default: DrawLines(surface); break;
  }
  surface.SelectPen(previous);
}

void CTorven::DrawPoints(Surface& surface) {
  int first, last;
  if (!VisibleRange(first, last)) return;
  int size = surface.DeviceWidth() / m_markerDivisor;
  if (size % 2 == 0) ++size;
  int half = size / 2;
  if (half == 0) half = 1;
  const RECT& r = g_pTransform->m_rect;
  const float* points = m_pDataset->GetPoints();
  const std::size_t d = m_pDataset->GetDimension();
  POINT drawn{INT_MIN, INT_MIN};
  for (int k = first; k <= last; ++k) {
    POINT p = g_pTransform->WorldToDevice(points + k * d);
    if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom) continue;
    if (p == drawn) continue;  // the same marker again would change no pixel
    surface.FillPixels({p.x - half, p.y - half, p.x + half + 1, p.y + half + 1}, m_color);
    drawn = p;
  }
}

void CTorven::DrawLines(Surface& surface) {
  int first, last;
  if (!VisibleRange(first, last)) return;
  // Lines run on to the points just outside the window.
  if (first > 0) --first;
  if (last < m_pDataset->GetPointCount() - 1) ++last;
  const RECT& r = g_pTransform->m_rect;
  const float* points = m_pDataset->GetPoints();
  const std::size_t d = m_pDataset->GetDimension();
  POINT prev = g_pTransform->WorldToDevice(points + first * d);
  surface.MoveTo(prev.x, prev.y);
  // A segment with both ends outside is skipped, and so is one that stays on its pixel.
  for (int k = first + 1; k <= last; ++k) {
    POINT p = g_pTransform->WorldToDevice(points + k * d);
    if (p == prev) continue;
    bool a = PtInRect(r, prev), b = PtInRect(r, p);
    if (a || b) {
      if (!a) surface.MoveTo(prev.x, prev.y);
      surface.LineTo(p.x, p.y);
    }
    prev = p;
  }
}

void CTorven::DrawSticks(Surface& surface) {
  int first, last;
  if (!VisibleRange(first, last)) return;
  const float* points = m_pDataset->GetPoints();
  const std::size_t d = m_pDataset->GetDimension();
  for (int k = first; k <= last; ++k) {
    const float base[2] = {points[k * d], 0};
    POINT from = g_pTransform->WorldToDevice(base);
    POINT to = g_pTransform->WorldToDevice(points + k * d);
    surface.MoveTo(from.x, from.y);
    surface.LineTo(to.x, to.y);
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

void CPlotList::DrawAll(Surface& surface) const {
  for (const Node& n : m_nodes) n.item->Draw(surface);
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
