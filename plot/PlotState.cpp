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
  else
    m_pGrid = std::make_unique<CCartesianGrid>();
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
  return fontMade;
}

void CPlotState::FitHome() { m_views.front()->SetWindow(WidenedWindow(m_pList->Extrema())); }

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
  switch (letter) {
    case 'p': item->m_symbol = SYMBOL_POINT; break;
    case '+': item->m_symbol = SYMBOL_LINE_POINT; break;
    case 'S': item->m_symbol = SYMBOL_STICK; break;
    default: item->m_symbol = SYMBOL_LINE; break;
  }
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
  if (CTorven* a = m_pList->Active()) a->m_symbol = a->m_symbol == SYMBOL_LINE ? SYMBOL_POINT : SYMBOL_LINE;
}

}  // namespace torven
