// The plot state: items, selections, view history, grid, aspect ratio and readout.
#include "plot/PlotState.h"

#include <algorithm>
#include <cmath>

#include "data/NumberText.h"
#include "plot/LabelFormat.h"

namespace torven {

std::array<float, 4> WidenedWindow(std::array<float, 4> w) {
  for (int i = 0; i < 4; i += 2) {
    if (w[i] == w[i + 1]) {
      float margin = w[i] == 0 ? 1.0f : std::fabs(w[i]) * 0.1f;
      w[i] -= margin;
      w[i + 1] += margin;
    }
  }
  return w;
}

CPlotState::CPlotState() : m_pList(std::make_unique<CPlotList>()) {
  PushView(VIEW_CARTESIAN, {-1, 1, -1, 1});
}

CPlotState::~CPlotState() = default;

void CPlotState::MakeGrid(bool polar) {
  if (polar)
    m_pGrid = std::make_unique<CPolarGrid>();
  else if (m_tickStyle == TickStyle::Rounded || m_logX || m_logY)
    m_pGrid = std::make_unique<CRoundedGrid>();  // equal divisions mean nothing on a log axis
  else
    m_pGrid = std::make_unique<CCartesianGrid>();
}

void CPlotState::SetLogAxes(bool x, bool y) {
  m_logX = x;
  m_logY = y;
  for (auto& view : m_views) {
    if (view->IsPolar()) continue;
    view->SetLogAxes(x, y);
    view->SetWindow(PositiveWindow(view->m_window));
  }
  RemakeCartesianGrid();  // equal divisions or round ticks, as the axes now ask
}

std::array<float, 4> CPlotState::PositiveWindow(std::array<float, 4> w) const {
  const bool log[2] = {m_logX, m_logY};
  // A positive window in order stays as it is, and the points are not read (a gesture moves
  // such windows step by step).
  auto fine = [&](int axis) {
    return !log[axis] || (w[2 * axis] > 0 && w[2 * axis + 1] > w[2 * axis]);
  };
  if (fine(0) && fine(1)) return w;
  const std::array<float, 2> low = m_pList->PositiveMinima();
  for (int axis = 0; axis < 2; ++axis) {
    if (!log[axis]) continue;
    float& lo = w[2 * axis];
    float& hi = w[2 * axis + 1];
    if (lo > hi) std::swap(lo, hi);
    if (!(hi > 0)) hi = std::isfinite(low[axis]) ? low[axis] * 10 : 10;
    if (!(lo > 0)) lo = std::isfinite(low[axis]) && low[axis] < hi ? low[axis] : hi / 1000;
    if (!(hi > lo)) hi = lo * 10;
  }
  return w;
}

void CPlotState::SetTickStyle(TickStyle style) {
  m_tickStyle = style;
  RemakeCartesianGrid();
}

void CPlotState::RemakeCartesianGrid() {
  if (m_pGrid->IsPolar()) return;
  const GridSettings settings = m_pGrid->Settings();  // the counts and lines stay
  MakeGrid(false);
  m_pGrid->Apply(settings);
}

void CPlotState::MatchGridToView() {
  if (m_pGrid->IsPolar() != CurrentView()->IsPolar()) MakeGrid(CurrentView()->IsPolar());
}

void CPlotState::PushView(int kind, std::array<float, 4> window) {
  std::unique_ptr<C2D_Transform> view;
  if (kind == VIEW_POLAR)
    view = std::make_unique<C2D_PolarTransform>();
  else
    view = std::make_unique<C2D_Transform>();
  // Until the next layout the new view covers the rectangle the current one does, so that a
  // gesture may go on from it before the window is painted again.
  if (!m_views.empty()) view->m_rect = CurrentView()->m_rect;
  m_views.push_back(std::move(view));
  MakeGrid(kind == VIEW_POLAR);
  m_current = m_views.size() - 1;
  SetCurrentWindow(window);
}

void CPlotState::SetCurrentWindow(std::array<float, 4> window) {
  window = WidenedWindow(window);
  if (!CurrentView()->IsPolar()) {
    CurrentView()->SetLogAxes(m_logX, m_logY);
    window = PositiveWindow(window);
  }
  CurrentView()->SetWindow(window);
  m_xReadoutFormat = MakeRangeFormat(window[0], window[1]);
  m_yReadoutFormat = MakeRangeFormat(window[2], window[3]);
}

void CPlotState::Layout(const RECT& client, Surface* surface) {
  CurrentView()->m_rect = ComputePlotRect(client, surface, m_aspect);
  CurrentView()->FitToRect();
}

bool CPlotState::Draw(Surface& surface) {
  const RECT& r = CurrentView()->m_rect;
  if (r.right <= r.left || r.bottom <= r.top) return true;
  DrawContext context(*CurrentView());
  m_pGrid->Draw(surface, context);
  bool fontMade = m_pGrid->DrawLabels(surface, context);
  surface.IntersectClipRect(r);
  m_pList->DrawAll(surface, context);
  surface.RemoveClip();
  if (!m_titles.Empty() || m_legend != LegendCorner::None) {
    const LabelFont font(surface, m_pGrid->LabelFontDescription());
    DrawTitles(surface);
    if (m_legend != LegendCorner::None && !CurrentView()->IsPolar()) DrawLegend(surface);
  }
  return fontMade;
}

void CPlotState::DrawTitles(Surface& surface) {
  const TextMetrics tm = surface.GetTextMetrics();
  const int h = tm.tmHeight, c = tm.tmAveCharWidth;
  const RECT& r = CurrentView()->m_rect;
  // The plot's title centred above it, the y axis's at the left above its labels (both on
  // the free line over the top label), the x axis's centred under the x labels.
  const int above = std::max(0, r.top - h / 2 - h - 2);
  if (!m_titles.title.empty())
    surface.TextOut((r.left + r.right - surface.TextWidth(m_titles.title)) / 2, above,
                    m_titles.title);
  if (!m_titles.y.empty()) surface.TextOut(std::max(0, r.left - 11 * c), above, m_titles.y);
  if (!m_titles.x.empty())
    surface.TextOut((r.left + r.right - surface.TextWidth(m_titles.x)) / 2,
                    r.bottom + h / 2 + h + 2, m_titles.x);
}

void CPlotState::DrawLegend(Surface& surface) {
  const int n = m_pList->Count();
  if (n == 0) return;
  const TextMetrics tm = surface.GetTextMetrics();
  const int h = tm.tmHeight, c = tm.tmAveCharWidth;
  const RECT& r = CurrentView()->m_rect;
  std::vector<std::string> names;
  int widest = 0;
  for (int i = 0; i < n; ++i) {
    names.push_back(m_pList->At(i)->m_pDataset->GetName().substr(0, 40));
    widest = std::max(widest, surface.TextWidth(names.back()));
  }
  // A white box with a frame: per line a sample of the item's look, then its name.
  const int width = widest + 5 * c, height = n * h + h / 2;
  const bool left = m_legend == LegendCorner::TopLeft || m_legend == LegendCorner::BottomLeft;
  const bool top = m_legend == LegendCorner::TopLeft || m_legend == LegendCorner::TopRight;
  const int x0 = left ? r.left + c : r.right - c - width;
  const int y0 = top ? r.top + h / 2 : r.bottom - h / 2 - height;
  surface.FillPixels(RECT{x0, y0, x0 + width, y0 + height}, Rgb(255, 255, 255));
  Pen previous = surface.SelectPen(Pen{PS_SOLID, 1, Rgb(0, 0, 0)});
  surface.MoveTo(x0, y0);
  surface.LineTo(x0 + width, y0);
  surface.LineTo(x0 + width, y0 + height);
  surface.LineTo(x0, y0 + height);
  surface.LineTo(x0, y0);
  for (int i = 0; i < n; ++i) {
    const CTorven& item = *m_pList->At(i);
    const int y = y0 + h / 4 + i * h, mid = y + h / 2;
    if (item.m_symbol == SYMBOL_POINT) {
      surface.FillPixels(RECT{x0 + 2 * c - 1, mid - 1, x0 + 2 * c + 2, mid + 2}, item.m_color);
    } else {
      surface.SelectPen(Pen{PS_SOLID, 1, item.m_color});
      surface.MoveTo(x0 + c, mid);
      surface.LineTo(x0 + 3 * c, mid);
    }
    surface.TextOut(x0 + 4 * c, y, names[i]);
  }
  surface.SelectPen(previous);
}

void CPlotState::FitHome() {
  std::array<float, 4> w = WidenedWindow(m_pList->Extrema());
  if (!m_views.front()->IsPolar()) w = PositiveWindow(w);
  m_views.front()->SetWindow(w);
}

void CPlotState::GoHome() {
  m_current = 0;
  MatchGridToView();
}

void CPlotState::Back() {
  m_current = m_current > 0 ? m_current - 1 : m_views.size() - 1;
  MatchGridToView();
}

void CPlotState::Forward() {
  m_current = m_current + 1 < m_views.size() ? m_current + 1 : 0;
  MatchGridToView();
}

void CPlotState::RemoveCurrentView() {
  if (m_current == 0) return;
  m_views.erase(m_views.begin() + m_current);
  --m_current;
  MatchGridToView();
}

void CPlotState::SwitchToCartesian() {
  FitHome();
  PushView(VIEW_CARTESIAN, CurrentWindow());
}

void CPlotState::SwitchToPolar() {
  FitHome();
  std::array<float, 4> w = CurrentWindow();
  float h = std::max(std::fabs(w[2]), std::fabs(w[3]));
  PushView(VIEW_POLAR, {-h, h, -h, h});
}

float CPlotState::CurrentAspect() const {
  const RECT& r = CurrentView()->m_rect;
  if (r.bottom == r.top) return m_aspect;  // not laid out yet
  return static_cast<float>(static_cast<double>(r.right - r.left) / (r.bottom - r.top));
}

std::pair<std::string, std::string> CPlotState::TrackMouse(int x, int y) {
  m_mouse = {x, y};
  std::array<float, 2> w = CurrentView()->DeviceToWorldPair(x, y);
  return {FormatNumber(m_xReadoutFormat, w[0]), FormatNumber(m_yReadoutFormat, w[1])};
}

void CPlotState::AddPlot(CDataset* dataset) { AddPlotWithSymbol(dataset, 'l'); }

void CPlotState::AddPlotWithSymbol(CDataset* dataset, char letter) {
  if (!dataset) return;
  auto item = std::make_unique<CTorven>(dataset);
  item->m_symbol = SymbolOfLetter(letter);
  m_pList->Add(std::move(item));
}

void CPlotState::DropActivePlot() {
  if (m_pList->Active()) m_pList->Remove(m_pList->Active());
}

void CPlotState::RemoveDataset(const CDataset* dataset) {
  while (CTorven* item = m_pList->FindByDataset(dataset)) m_pList->Remove(item);
}

CDataset* CPlotState::ActiveDataset() const {
  return m_pList->Active() ? m_pList->Active()->m_pDataset : nullptr;
}

CDataset* CPlotState::SecondDataset() const {
  return m_pList->Second() ? m_pList->Second()->m_pDataset : nullptr;
}

void CPlotState::SetActiveColor(Color color) {
  if (m_pList->Active()) m_pList->Active()->m_color = color;
}

void CPlotState::SetActiveSymbol(int symbol) {
  if (m_pList->Active()) m_pList->Active()->m_symbol = symbol;
}

void CPlotState::ToggleActiveSymbol() {
  if (CTorven* a = m_pList->Active())
    a->m_symbol = a->m_symbol == SYMBOL_LINE ? SYMBOL_POINT : SYMBOL_LINE;
}

}  // namespace torven
