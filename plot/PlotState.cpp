// The plot state: items, selections, view history, grid, aspect ratio and readout.
#include "plot/PlotState.h"

#include "plot/TimeTicks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "data/NumberText.h"
#include "plot/LabelFormat.h"
#include "plot/RichText.h"
#include "plot/RoundedTicks.h"

namespace torven {

namespace {
// [lo, hi] in order and positive for a log axis: a bound of 0 or less replaced, from the
// smallest positive value plotted (low; NaN for none).
void MakePositive(float& lo, float& hi, float low) {
  // Ordering comes first, because the tests below take lo for the smaller bound. They are written
  // as negations so that a NaN bound is replaced too. With low = 0.2, [-5, 100] becomes [0.2,
  // 100]; with low = NaN it becomes [0.1, 100].
  if (lo > hi) std::swap(lo, hi);
  if (!(hi > 0)) hi = std::isfinite(low) ? low * 10 : 10;
  if (!(lo > 0)) lo = std::isfinite(low) && low < hi ? low : hi / 1000;
  // Equal positive bounds get this far unchanged: [3, 3] becomes [3, 30], one decade.
  if (!(hi > lo)) hi = lo * 10;
}

// Strict on both counts: equal bounds, a zero lower bound and NaN all fail, so callers send such a
// range through MakePositive.
bool PositiveInOrder(const std::array<float, 2>& range) {
  return range[0] > 0 && range[1] > range[0];
}
}  // namespace

// Gives each pair of equal bounds a length, since a scale cannot be made from none: [5, 5] becomes
// [4.5, 5.5] and [0, 0] becomes [-1, 1]. A pair in reverse order is left as it is.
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

// The first PushView makes both a view and the grid, so the other methods can use CurrentView()
// and m_grid without testing for them.
PlotState::PlotState() : m_list(std::make_unique<PlotList>()) {
  PushView(VIEW_CARTESIAN, {-1, 1, -1, 1});
}

PlotState::~PlotState() = default;

// Replaces the grid by one of the kind the flags ask for. Only the font is carried over, from
// m_style; a caller that wants the old counts and lines to last saves Settings() before and
// applies them after.
void PlotState::MakeGrid(bool polar) {
  if (polar)
    m_grid = std::make_unique<PolarGrid>();
  else if (m_tickStyle == TickStyle::Rounded || m_logX || m_logY || m_gridForTime)
    m_grid = std::make_unique<RoundedGrid>();  // equal divisions mean nothing on a log or a time axis
  else
    m_grid = std::make_unique<CartesianGrid>();
  m_grid->m_fontFace = m_style.face;
  m_grid->m_fontSize = m_style.pointSize;
}

void PlotState::SetStyle(const PlotStyle& style) {
  Touch();
  m_style = style;
  m_grid->m_fontFace = style.face;
  m_grid->m_fontSize = style.pointSize;
  for (int i = 0; i < m_list->Count(); ++i) ApplyStyle(*m_list->At(i));
}

// Line width and marker size belong to the whole plot, so they are written into items already
// listed by SetStyle and into each new one by AddPlotWithSymbol.
void PlotState::ApplyStyle(DatasetPlot& item) const {
  item.m_penWidth = m_style.lineWidth;
  item.m_markerSize = m_style.markerSize;
}

// The flags are set before the loop because PositiveWindow reads them. The whole history is
// converted, not just the current view, so that stepping back or forward does not land on a window
// a log axis cannot show.
void PlotState::SetLogAxes(bool x, bool y) {
  Touch();
  m_logX = x;
  m_logY = y;
  for (auto& view : m_views) {
    if (view->IsPolar()) continue;
    view->SetLogAxes(x, y);
    view->SetWindow(PositiveWindow(view->m_window));
  }
  RemakeCartesianGrid();  // equal divisions or round ticks, as the axes now ask
}

std::array<float, 4> PlotState::PositiveWindow(std::array<float, 4> w) const {
  const bool log[2] = {m_logX, m_logY};
  // A positive window in order stays as it is, and the points are not read (a gesture moves
  // such windows step by step).
  auto fine = [&](int axis) {
    return !log[axis] || (w[2 * axis] > 0 && w[2 * axis + 1] > w[2 * axis]);
  };
  if (fine(0) && fine(1)) return w;
  // Index 0 is x and 1 is y, as in the flags. An axis that is not logarithmic keeps its bounds:
  // with only y logarithmic and 0.5 the smallest positive y, {-2, 2, -1, 50} becomes {-2, 2, 0.5,
  // 50}.
  const std::array<float, 2> low = m_list->PositiveMinima();
  for (int axis = 0; axis < 2; ++axis)
    if (log[axis]) MakePositive(w[2 * axis], w[2 * axis + 1], low[axis]);
  return w;
}

void PlotState::SetTickStyle(TickStyle style) {
  Touch();
  m_tickStyle = style;
  RemakeCartesianGrid();
}

// A polar grid is left alone. The new tick style or log flags are stored all the same, and take
// effect when MakeGrid next makes a grid that is not polar.
void PlotState::RemakeCartesianGrid() {
  if (m_grid->IsPolar()) return;
  const GridSettings settings = m_grid->Settings();  // the counts and lines stay
  MakeGrid(false);
  m_grid->Apply(settings);
}

// The grid is remade only when its kind differs from the view's, so moving between views of one
// kind keeps its settings.
void PlotState::MatchGridToView() {
  if (m_grid->IsPolar() != CurrentView()->IsPolar()) MakeGrid(CurrentView()->IsPolar());
}

// Appends at the end of the history wherever the current view stands, and drops nothing: with
// three views and the first current, the new one has index 3. CurrentView() means the old view
// until m_current is set, so the copying comes before that and SetCurrentWindow after it.
void PlotState::PushView(int kind, std::array<float, 4> window) {
  std::unique_ptr<CartesianTransform> view;
  if (kind == VIEW_POLAR)
    view = std::make_unique<PolarTransform>();
  else
    view = std::make_unique<CartesianTransform>();
  // Until the next layout the new view covers the rectangle the current one does, so that a
  // gesture may go on from it before the window is painted again.
  if (!m_views.empty()) {
    view->m_rect = CurrentView()->m_rect;
    view->m_axisRanges = CurrentView()->m_axisRanges;  // the other panels keep their ranges
  }
  m_views.push_back(std::move(view));
  MakeGrid(kind == VIEW_POLAR);
  m_current = m_views.size() - 1;
  SetCurrentWindow(window);
}

// Records the requested window, which is what RestoreHistory hands back to PushView, together with
// the ranges of the other axis slots.
std::vector<ViewRecord> PlotState::History() const {
  std::vector<ViewRecord> history;
  for (const auto& view : m_views)
    history.push_back({view->IsPolar() ? VIEW_POLAR : VIEW_CARTESIAN, view->RequestedWindow(),
                       view->m_axisRanges});
  return history;
}

// An empty list changes nothing, so there is still a view to show. The grid's settings and the
// rectangle are saved before the views are cleared, because PushView makes a new grid each time
// and has no earlier view to copy a rectangle from on its first call.
void PlotState::RestoreHistory(const std::vector<ViewRecord>& views, int current) {
  if (views.empty()) return;
  const GridSettings settings = m_grid->Settings();
  const Rect rect = CurrentView()->m_rect;
  m_views.clear();
  for (const ViewRecord& record : views) {
    PushView(record.kind, record.window);
    CurrentView()->m_axisRanges = record.axisRanges;
    CurrentView()->m_rect = rect;
  }
  // An index outside the list goes to the nearest end: of three views, 7 selects the last and -1
  // the first.
  m_current = static_cast<std::size_t>(std::clamp(current, 0, static_cast<int>(views.size()) - 1));
  SetCurrentWindow(CurrentView()->RequestedWindow());  // the readout's formats of this one
  // The last PushView left a grid for the last record's kind, which need not be the kind of the
  // view now current.
  MakeGrid(CurrentView()->IsPolar());
  m_grid->Apply(settings);
}

// Widening comes before the log correction: [0, 0] on a log axis first becomes [-1, 1], and then
// its lower bound is made positive. The readout formats are made from the corrected window. A
// polar view takes no log axes.
void PlotState::SetCurrentWindow(std::array<float, 4> window) {
  Touch();
  window = WidenedWindow(window);
  if (!CurrentView()->IsPolar()) {
    CurrentView()->SetLogAxes(m_logX, m_logY);
    window = PositiveWindow(window);
  }
  CurrentView()->SetWindow(window);
  m_xReadoutFormat = MakeRangeFormat(window[0], window[1]);
  m_yReadoutFormat = MakeRangeFormat(window[2], window[3]);
}

// Without a surface nothing can be measured: titles, legend and right axes get no extra room and
// m_panelGap keeps its last value. The rectangle is set before FitToRect, which works on the view
// that holds it.
void PlotState::Layout(const Rect& client, Surface* surface) {
  ExtraMargins extra;
  // The default font lays out by the surface's own metrics, as it always has; a chosen font
  // by its own.
  std::optional<LabelFont> font;
  const PlotStyle plain;
  // The font is kept in an optional declared outside this test so that it lasts to the end of the
  // method, through the measuring below and the call of ComputePlotRect.
  if (surface && (m_style.face != plain.face || m_style.pointSize != plain.pointSize))
    font.emplace(*surface, m_style.TextFont());
  if (surface) {
    const TextMetrics tm = surface->GetTextMetrics();
    // A y title turned along the axis left of the labels; a title on a line of its own
    // below the dataset circles.
    if (!m_titles.y.empty()) extra.left = tm.height + tm.averageCharWidth / 2;
    // With a text height of 16 this comes to 15 + 2 + 16 + 8 + 2 = 43 pixels.
    if (!m_titles.title.empty()) extra.top = kSelectorHeight + 2 + tm.height + tm.height / 2 + 2;
    // A legend outside on the right: room for its box, measured in the text's font.
    if (m_legend == LegendCorner::OutsideRight && m_list->Count() > 0) {
      const LabelFont legendFont(*surface, m_style.TextFont());
      extra.right = LegendSize(*surface, LegendNames()).first +
                    surface->GetTextMetrics().averageCharWidth;
    }
    // Right y axes: their labels, and their title turned beside them.
    bool right = false;
    // Odd slots are the right axes: slot 2k + 1 is that of panel k.
    for (int k = 0; k < m_panels; ++k) right = right || HasSlot(2 * k + 1);
    if (right && !CurrentView()->IsPolar())
      extra.right += 8 * tm.averageCharWidth + (m_titles.right.empty() ? 0 : tm.height + tm.averageCharWidth);
    m_panelGap = tm.height + tm.height / 2;  // the labels at panels' edges stay apart
  }
  CurrentView()->m_rect = ComputePlotRect(client, surface, m_aspect, extra);
  CurrentView()->FitToRect();
}

// The first dataset in list order that has a time scale decides for the whole x axis. Polar views
// and a logarithmic x axis have none.
std::optional<TimeScale> PlotState::XTime() const {
  if (CurrentView()->IsPolar() || m_logX) return std::nullopt;
  for (int i = 0; i < m_list->Count(); ++i)
    if (const Dataset* d = m_list->At(i)->m_dataset; d && d->XTime()) return d->XTime();
  return std::nullopt;
}

// The result tells whether the label fonts could be made; an empty rectangle gives true, as
// nothing was attempted. The time scale is kept in a member because the drawing contexts hold a
// pointer to it.
bool PlotState::Draw(Surface& surface) {
  const Rect& r = CurrentView()->m_rect;
  if (r.right <= r.left || r.bottom <= r.top) return true;
  m_drawTime = XTime();
  // Datasets come and go between paints, so the grid is checked against the time axis here. The
  // flag is set before the grid is remade, because MakeGrid reads it.
  if (!m_grid->IsPolar() && m_drawTime.has_value() != m_gridForTime) {
    m_gridForTime = m_drawTime.has_value();
    RemakeCartesianGrid();
  }
  bool fontMade = true;
  if (SeveralAxes()) {
    fontMade = DrawPanels(surface);
  } else {
    DrawContext context(*CurrentView());
    if (m_drawTime) context.timeX = &*m_drawTime;
    m_grid->Draw(surface, context);
    fontMade = m_grid->DrawLabels(surface, context);
    // The clip keeps the items off the labels around the plot. It is lifted before the titles,
    // which lie outside this rectangle.
    surface.IntersectClipRect(r);
    DrawItems(surface, *CurrentView());
    surface.RemoveClip();
  }
  if (!m_titles.Empty() || m_legend != LegendCorner::None) {
    const LabelFont font(surface, m_grid->LabelFontDescription());
    DrawTitles(surface);
    if (m_legend != LegendCorner::None && !CurrentView()->IsPolar()) DrawLegend(surface);
  }
  return fontMade;
}

// Draws the items of one axis slot, or all of them for a negative slot, through the given view.
// When a layout pixel covers other than one device pixel, a scaled copy of the view is used
// between BeginDevicePixels and EndDevicePixels; the copy has to last until the drawing is done.
void PlotState::DrawItems(Surface& surface, const CartesianTransform& view, int slot) {
  const double scale = surface.PixelScale();
  const auto draw = [&](DrawContext& context) {
    if (m_remoteReady) context.remoteReady = &m_remoteReady;
    if (m_drawTime) context.timeX = &*m_drawTime;
    if (slot < 0)
      m_list->DrawAll(surface, context);
    else
      m_list->DrawSlot(surface, context, slot);
  };
  if (scale == 1) {
    DrawContext context(view);
    draw(context);
    return;
  }
  const std::unique_ptr<CartesianTransform> device = view.ScaledToDevice(scale);
  DrawContext context(*device);
  context.pixelScale = scale;
  surface.BeginDevicePixels(device->m_rect);
  draw(context);
  surface.EndDevicePixels();
}

bool PlotState::HasSlot(int slot) const {
  for (int i = 0; i < m_list->Count(); ++i)
    if (m_list->At(i)->AxisSlot() == slot) return true;
  return false;
}

// A single panel counts only when some item is measured on its right axis, slot 1. Callers use
// this to choose between the view itself and the per-panel views of AxisView.
bool PlotState::SeveralAxes() const {
  if (m_panels > 1) return !CurrentView()->IsPolar();
  return !CurrentView()->IsPolar() && HasSlot(1);
}

// Items of a panel that goes away move to the last one left: from two panels to one, an item in
// panel 1 moves to panel 0 and stays on the side it had. The count is at least 1, which
// PlaceActive's clamp and PanelRect's division rely on.
void PlotState::SetPanels(int count) {
  Touch();
  m_panels = std::clamp(count, 1, kMaxPanels);
  for (int i = 0; i < m_list->Count(); ++i)
    m_list->At(i)->m_panel = std::min(m_list->At(i)->m_panel, m_panels - 1);
}

void PlotState::PlaceActive(int panel, bool right) {
  Touch();
  DatasetPlot* item = m_list->Active();
  if (!item) return;
  item->m_panel = std::clamp(panel, 0, m_panels - 1);
  item->m_rightAxis = right;
}

Rect PlotState::PanelRect(int panel) const {
  const Rect& r = CurrentView()->m_rect;
  if (m_panels <= 1) return r;
  // The last panel ends at the rectangle's bottom and so takes the remainder of this division. For
  // a height of 320, three panels and a gap of 24, each is 272 / 3 = 90 high, with tops at 0, 114
  // and 228, and the last is 92.
  const int height = (r.Height() - (m_panels - 1) * m_panelGap) / m_panels;
  const int top = r.top + panel * (height + m_panelGap);
  return {r.left, top, r.right, panel == m_panels - 1 ? r.bottom : top + height};
}

// The gap between two panels is shared: its upper half belongs to the panel above, the rest to the
// one below. Rows above the plot give panel 0 and rows below it the last panel.
int PlotState::PanelAt(int, int y) const {
  for (int k = 0; k + 1 < m_panels; ++k)
    if (y < PanelRect(k).bottom + m_panelGap / 2) return k;
  return m_panels - 1;
}

// Slot 0's range is read from the window and not from m_axisRanges[0], because SetCurrentWindow
// changes the window without writing the array.
std::array<float, 2> PlotState::SlotRange(const CartesianTransform& view, int slot) const {
  if (slot == 0) return {view.m_window[2], view.m_window[3]};
  return view.m_axisRanges[slot];
}

// Corrects the right axes' ranges in every view of the history, as SetLogAxes does for the
// windows. Turning the log scale off leaves the ranges as they are.
void PlotState::SetLogRight(bool log) {
  Touch();
  m_logRight = log;
  if (!log) return;
  for (int slot = 1; slot < CartesianTransform::kAxisSlots; slot += 2) {
    float low = NAN;
    bool read = false;  // the slot's points are read once, for the first range that needs them
    for (auto& view : m_views) {
      std::array<float, 2>& range = view->m_axisRanges[slot];
      if (PositiveInOrder(range)) continue;
      if (!read) low = m_list->PositiveMinima(slot)[1], read = true;
      MakePositive(range[0], range[1], low);
    }
  }
}

// Left slots, which are even, come back unchanged. The range is a copy, so the caller has to store
// the result.
std::array<float, 2> PlotState::SlotPositive(int slot, std::array<float, 2> range) const {
  if (!m_logRight || slot % 2 == 0 || PositiveInOrder(range)) return range;
  MakePositive(range[0], range[1], m_list->PositiveMinima(slot)[1]);
  return range;
}

// Builds a view for one axis of one panel: a copy of the current view at scale 1, given the
// panel's rectangle, that side's log flag and the slot's y range. The x range is shared by all
// panels. The caller owns the copy, and changes to it do not reach the history.
std::unique_ptr<CartesianTransform> PlotState::AxisView(int panel, bool right) const {
  std::unique_ptr<CartesianTransform> view = CurrentView()->ScaledToDevice(1);
  view->m_rect = PanelRect(panel);
  view->SetLogAxes(m_logX, right ? m_logRight : m_logY);
  const auto& w = CurrentView()->m_window;
  const std::array<float, 2> y = SlotRange(*CurrentView(), 2 * panel + (right ? 1 : 0));
  view->SetWindow(WidenedWindow({w[0], w[1], y[0], y[1]}));
  return view;
}

void PlotState::ApplyPanelWindow(int panel, std::array<float, 4> window, bool push) {
  auto ranges = CurrentView()->m_axisRanges;
  const std::array<float, 2> before = SlotRange(*CurrentView(), 2 * panel);
  const std::array<float, 2> right = ranges[2 * panel + 1];
  // The right axis moves as the left one does: the same fractions of its range, each on its
  // own scale (linear or logarithmic).
  const auto scaled = [](bool log, double v) { return log ? std::log10(v) : v; };
  const double from = scaled(m_logY, before[0]), span = scaled(m_logY, before[1]) - from;
  const double r0 = scaled(m_logRight, right[0]), r1 = scaled(m_logRight, right[1]);
  // A zero or negative bound on a log scale gives an infinite or NaN logarithm; the right range
  // then stays as it was.
  if (span != 0 && std::isfinite(span) && std::isfinite(r0) && std::isfinite(r1)) {
    const auto follow = [&](float v) {
      // With left [0, 10] narrowed to [2, 5], a linear right axis of [100, 200] becomes [120,
      // 150]. A logarithmic one of [1, 100] has r0 = 0 and r1 = 2, and becomes about [2.5, 10].
      const double s = r0 + (scaled(m_logY, v) - from) / span * (r1 - r0);
      return static_cast<float>(m_logRight ? std::pow(10.0, s) : s);
    };
    ranges[2 * panel + 1] = {follow(window[2]), follow(window[3])};
  }
  ranges[2 * panel] = {window[2], window[3]};
  // The view's window holds the first panel's y range, so a change in another panel passes that
  // range on unchanged and only x moves for all.
  const std::array<float, 2> first = panel == 0 ? ranges[0] : SlotRange(*CurrentView(), 0);
  const std::array<float, 4> main{window[0], window[1], first[0], first[1]};
  if (push)
    PushView(VIEW_CARTESIAN, main);
  else
    SetCurrentWindow(main);
  // Written last, because PushView fills the new view with the old view's ranges.
  CurrentView()->m_axisRanges = ranges;
}

bool PlotState::DrawPanels(Surface& surface) {
  bool fontMade = true;
  for (int k = 0; k < m_panels; ++k) {
    const std::unique_ptr<CartesianTransform> left = AxisView(k, false);
    DrawContext context(*left);
    if (m_drawTime) context.timeX = &*m_drawTime;
    // The panels share x, so only the lowest one labels it.
    context.xLabels = k == m_panels - 1;
    // A right axis of round values marks its own ticks on the right edge.
    context.rightMarks =
        !(HasSlot(2 * k + 1) && (m_tickStyle == TickStyle::Rounded || m_logRight));
    m_grid->Draw(surface, context);
    // The call stands before fontMade so that a failure in one panel does not stop the labels of
    // the next from being drawn.
    fontMade = m_grid->DrawLabels(surface, context) && fontMade;
    std::unique_ptr<CartesianTransform> right;
    if (HasSlot(2 * k + 1)) {
      right = AxisView(k, true);
      const LabelFont font(surface, m_style.TextFont());
      // Has to follow the grid's drawing, since it takes the rows of the left axis's labels from
      // the context.
      DrawRightLabels(surface, *right, context.yLabelRows);
    }
    surface.IntersectClipRect(left->m_rect);
    DrawItems(surface, *left, 2 * k);
    if (right) DrawItems(surface, *right, 2 * k + 1);
    surface.RemoveClip();
  }
  return fontMade;
}

// Labels the right axis in one of two ways: with round values and marks of its own, or, on equal
// divisions, with the right scale's values at the rows the left axis labelled.
void PlotState::DrawRightLabels(Surface& surface, const CartesianTransform& right,
                                const std::vector<int>& rows) const {
  const TextMetrics tm = surface.GetTextMetrics();
  const auto& w = right.m_window;
  const Rect& r = right.m_rect;
  if (m_tickStyle == TickStyle::Rounded || m_logRight) {
    // Round values of its own, each with a mark on the right edge; labels a line apart.
    const int count = m_grid->m_frame ? m_grid->m_frame->YTicks() : 10;
    const RoundedTicks ticks = m_logRight ? MakeLogTicks(w[2], w[3], count)
                                          : MakeRoundedTicks(w[2], w[3], count);
    const CartesianTransform::AxisMap map = right.AxisMapOf(1);
    const Pen previous = surface.SelectPen(Pen{PenStyle::Solid, 1, Rgb(0, 0, 0)});
    int lastRow = INT_MAX;
    for (double v : ticks.values) {
      const int row = ToDevice(map(v));
      if (row < r.top || row > r.bottom) continue;
      surface.MoveTo(r.right, row);
      surface.LineTo(r.right - r.Width() / 50, row);
      // The distance is taken from the last label, not the last mark, and the mark is drawn either
      // way. With a text height of 16, marks at rows 100, 120 and 140 get labels at 100 and 140.
      // INT_MAX as the start lets the first label through.
      if (std::abs(lastRow - row) < 2 * tm.height) continue;
      surface.TextOut(r.right + tm.averageCharWidth, row - tm.height / 2, RoundedLabel(v, ticks));
      lastRow = row;
    }
    surface.SelectPen(previous);
    return;
  }
  // All values are collected before any is written, because one format is chosen for the whole
  // set.
  std::vector<double> values;
  for (int row : rows) values.push_back(right.DeviceToWorldPair(right.m_rect.left, row)[1]);
  const std::string format = DistinctFormat(MakeLabelFormat(w[2], w[3], 'Y'), values);
  for (std::size_t i = 0; i < rows.size(); ++i)
    surface.TextOut(right.m_rect.right + tm.averageCharWidth, rows[i] - tm.height / 2,
                    LabelText(format, values[i]));
}

void PlotState::DrawTitles(Surface& surface) {
  const TextMetrics tm = surface.GetTextMetrics();
  const int h = tm.height, c = tm.averageCharWidth;
  const Rect& r = CurrentView()->m_rect;
  // The plot's title centred above it on the free line over the top label (the layout keeps
  // it below the dataset circles), the y axis's turned along the axis left of its labels,
  // the x axis's centred under the x labels.
  const int above = std::max(0, r.top - h / 2 - h - 2);
  const Font font = m_style.TextFont();
  const auto centred = [&](const std::string& text, int y) {
    DrawRichText(surface, font, (r.left + r.right - RichTextWidth(surface, font, text)) / 2, y,
                 text);
  };
  if (!m_titles.title.empty()) centred(m_titles.title, above);
  // Turned to read upwards, centred along the plot's height.
  const auto upwards = [&](const std::string& text, int x) {
    const int width = RichTextWidth(surface, font, text);
    Font turned = font;
    turned.angle = 900;
    const Font previous = surface.SelectFont(turned);
    // Text at 90 degrees runs upwards from its start, so it starts half its width below the
    // centre: for a plot from 50 to 250 and a width of 100, at row 200, ending at 100. A title
    // longer than the plot starts at the bottom edge and runs out at the top.
    DrawRichText(surface, turned, x, std::min((r.top + r.bottom + width) / 2, r.bottom), text);
    surface.SelectFont(previous);
  };
  if (!m_titles.y.empty()) upwards(m_titles.y, std::max(0, r.left - 12 * c - h));
  if (!m_titles.x.empty()) centred(m_titles.x, r.bottom + h / 2 + h + 2);
  if (!m_titles.right.empty() && SeveralAxes()) upwards(m_titles.right, r.right + 9 * c);
}

std::vector<std::string> PlotState::LegendNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < m_list->Count(); ++i) {
    const Dataset& d = *m_list->At(i)->m_dataset;
    // Cut before LiteralText is applied, so that the cut cannot fall inside what it returns. The
    // names stay in list order, and DrawLegend matches them to items by index.
    const std::string name = d.GetName().substr(0, 40);
    names.push_back(d.NameIsMarkup() ? name : LiteralText(name));
  }
  return names;
}

std::pair<int, int> PlotState::LegendSize(Surface& surface,
                                          const std::vector<std::string>& names) const {
  const TextMetrics tm = surface.GetTextMetrics();
  int widest = 0;
  for (const std::string& name : names)
    widest = std::max(widest, RichTextWidth(surface, m_style.TextFont(), name));
  // The five character widths are a margin, two for the sample, a gap and a margin, matching the
  // offsets in DrawLegend. Three names with the widest 80, height 16 and character width 7 give
  // 115 by 56.
  return {widest + 5 * tm.averageCharWidth, static_cast<int>(names.size()) * tm.height + tm.height / 2};
}

// Counts the points that fall in a box of this size at each corner. The counters follow the order
// of kOrder, and a tie goes to the earlier entry, so an empty plot gives the top right.
LegendCorner PlotState::LeastCoveredCorner(int width, int height) const {
  const CartesianTransform& view = *CurrentView();
  const Rect& r = view.m_rect;
  constexpr LegendCorner kOrder[] = {LegendCorner::TopRight, LegendCorner::TopLeft,
                                     LegendCorner::BottomRight, LegendCorner::BottomLeft};
  long long covered[4] = {};
  // Each dataset's points in view, at most about 20000 of them evenly spread: enough to
  // tell a crowded corner from an empty one at any size.
  const bool several = SeveralAxes();
  for (int i = 0; i < m_list->Count(); ++i) {
    const DatasetPlot& item = *m_list->At(i);
    // Each item where its own axis puts it.
    const std::unique_ptr<CartesianTransform> own =
        several ? AxisView(item.m_panel, item.m_rightAxis) : nullptr;
    const CartesianTransform& place = own ? *own : view;
    const Dataset& d = *item.m_dataset;
    const float* p = d.GetPoints();
    const std::size_t k = d.GetDimension();
    const long long n = d.GetPointCount();
    // Below 40000 points the stride is 1 and each point is read; 100000 points give a stride of 5.
    const long long stride = std::max(1LL, n / 20000);
    for (long long j = 0; p && j < n; j += stride) {
      const DPOINT e = place.WorldToDeviceExact(p + j * k);
      // The negated test also drops points whose position is NaN.
      if (!(e.x >= r.left && e.x < r.right && e.y >= r.top && e.y < r.bottom)) continue;
      // The four tests are independent: when the box is wider or higher than half the plot, a
      // point can count for more than one corner.
      const bool left = e.x < r.left + width, right = e.x >= r.right - width;
      const bool top = e.y < r.top + height, bottom = e.y >= r.bottom - height;
      covered[0] += right && top;
      covered[1] += left && top;
      covered[2] += right && bottom;
      covered[3] += left && bottom;
    }
  }
  return kOrder[std::min_element(std::begin(covered), std::end(covered)) - std::begin(covered)];
}

Rect PlotState::LegendBox(Surface& surface) const {
  const TextMetrics tm = surface.GetTextMetrics();
  const int h = tm.height, c = tm.averageCharWidth;
  const Rect& r = CurrentView()->m_rect;
  const auto [width, height] = LegendSize(surface, LegendNames());
  LegendCorner place = m_legend;
  // The size is enlarged by the margin kept from the plot's edges, so points in that margin count
  // as well. The outside place falls under neither left nor bottom, and so starts at the top.
  if (place == LegendCorner::Best) place = LeastCoveredCorner(width + c, height + h / 2);
  const bool left = place == LegendCorner::TopLeft || place == LegendCorner::BottomLeft;
  const bool top = place != LegendCorner::BottomLeft && place != LegendCorner::BottomRight;
  const int x0 = place == LegendCorner::OutsideRight ? r.right + c
                 : left                               ? r.left + c
                                                      : r.right - c - width;
  const int y0 = top ? r.top + h / 2 : r.bottom - h / 2 - height;
  return {x0, y0, x0 + width, y0 + height};
}

void PlotState::DrawLegend(Surface& surface) {
  const int n = m_list->Count();
  if (n == 0) return;
  const TextMetrics tm = surface.GetTextMetrics();
  const int h = tm.height, c = tm.averageCharWidth;
  const std::vector<std::string> names = LegendNames();
  // A white box with a frame: per line a sample of the item's look, then its name.
  const Rect box = LegendBox(surface);
  const int x0 = box.left, y0 = box.top, width = box.Width(), height = box.Height();
  surface.FillPixels(Rect{x0, y0, x0 + width, y0 + height}, Rgb(255, 255, 255));
  Pen previous = surface.SelectPen(Pen{PenStyle::Solid, 1, Rgb(0, 0, 0)});
  surface.MoveTo(x0, y0);
  surface.LineTo(x0 + width, y0);
  surface.LineTo(x0 + width, y0 + height);
  surface.LineTo(x0, y0 + height);
  surface.LineTo(x0, y0);
  for (int i = 0; i < n; ++i) {
    const DatasetPlot& item = *m_list->At(i);
    const int y = y0 + h / 4 + i * h, mid = y + h / 2;
    if (item.m_symbol == SYMBOL_POINT) {
      // The square is 3 pixels a side around 2c, the middle of the line sample drawn for the other
      // symbols.
      surface.FillPixels(Rect{x0 + 2 * c - 1, mid - 1, x0 + 2 * c + 2, mid + 2}, item.m_color);
    } else {
      surface.SelectPen(Pen{PenStyle::Solid, 1, item.m_color});
      surface.MoveTo(x0 + c, mid);
      surface.LineTo(x0 + 3 * c, mid);
    }
    DrawRichText(surface, m_style.TextFont(), x0 + 4 * c, y, names[i]);
  }
  // Only the first SelectPen returned the caller's pen, so that one is put back and the results
  // inside the loop are dropped.
  surface.SelectPen(previous);
}

// Refits the first view of the history and leaves m_current alone, so another view on show stays
// as it is. An axis slot without items gets [-1, 1].
void PlotState::FitHome() {
  Touch();
  std::array<float, 4> w = WidenedWindow(m_list->Extrema());
  CartesianTransform& home = *m_views.front();
  // Each axis of each panel shows all of its own items' values.
  for (int slot = 0; slot < CartesianTransform::kAxisSlots; ++slot) {
    const auto e = m_list->SlotExtrema(slot);
    const std::array<float, 4> own = WidenedWindow(e ? *e : std::array<float, 4>{0, 1, -1, 1});
    home.m_axisRanges[slot] = SlotPositive(slot, {own[2], own[3]});
  }
  // With several axes the window's y is slot 0's range alone, as SlotRange expects, and not the
  // extent of the items on all axes.
  if (SeveralAxes()) w = {w[0], w[1], home.m_axisRanges[0][0], home.m_axisRanges[0][1]};
  if (!home.IsPolar()) w = PositiveWindow(w);
  home.SetWindow(w);
}

void PlotState::ApplyGrid(const GridSettings& settings) {
  Touch();
  m_grid->Apply(settings);
}

void PlotState::GoHome() {
  Touch();
  m_current = 0;
  MatchGridToView();
}

// Back and Forward go round: back from the first view leads to the last, and forward from the last
// to the first.
void PlotState::Back() {
  Touch();
  m_current = m_current > 0 ? m_current - 1 : m_views.size() - 1;
  MatchGridToView();
}

void PlotState::Forward() {
  Touch();
  m_current = m_current + 1 < m_views.size() ? m_current + 1 : 0;
  MatchGridToView();
}

// The home view is not removed, so the history keeps at least one view. The view before the
// removed one becomes current.
void PlotState::RemoveCurrentView() {
  Touch();
  if (m_current == 0) return;
  m_views.erase(m_views.begin() + m_current);
  --m_current;
  MatchGridToView();
}

void PlotState::SwitchToCartesian() {
  FitHome();
  PushView(VIEW_CARTESIAN, CurrentWindow());
}

// The polar window is a square about the origin, reaching as far as the largest absolute y: a y
// range of [-3, 2] gives [-3, 3] both ways. If that is 0, SetCurrentWindow widens it to [-1, 1].
void PlotState::SwitchToPolar() {
  FitHome();
  std::array<float, 4> w = CurrentWindow();
  float h = std::max(std::fabs(w[2]), std::fabs(w[3]));
  PushView(VIEW_POLAR, {-h, h, -h, h});
}

float PlotState::CurrentAspect() const {
  const Rect& r = CurrentView()->m_rect;
  if (r.bottom == r.top) return m_aspect;  // not laid out yet
  return static_cast<float>(static_cast<double>(r.right - r.left) / (r.bottom - r.top));
}

std::pair<std::string, std::string> PlotState::TrackMouse(int x, int y) {
  m_mouse = {x, y};
  // Among panels, y is read on the left axis of the panel under the pointer.
  const std::unique_ptr<CartesianTransform> panel =
      SeveralAxes() ? AxisView(PanelAt(x, y), false) : nullptr;
  const CartesianTransform& view = panel ? *panel : *CurrentView();
  std::array<float, 2> w = view.DeviceToWorldPair(x, y);
  // On a time axis x is read as the time, to the precision a pixel holds.
  std::string xText = FormatNumber(m_xReadoutFormat, w[0]);
  if (const std::optional<TimeScale> time = XTime())
    xText = ReadoutTime(w[0], *time,
                        (static_cast<double>(view.m_window[1]) - view.m_window[0]) /
                            std::max(1, view.m_rect.right - view.m_rect.left));
  // m_yReadoutFormat was made for the main window's y range, so a panel's reading gets a format
  // from its own range.
  if (panel) return {xText, FormatNumber(MakeRangeFormat(panel->m_window[2], panel->m_window[3]), w[1])};
  return {xText, FormatNumber(m_yReadoutFormat, w[1])};
}

void PlotState::AddPlot(Dataset* dataset) { AddPlotWithSymbol(dataset, 'l'); }

void PlotState::AddPlotWithSymbol(Dataset* dataset, char letter) {
  Touch();
  if (!dataset) return;
  auto item = std::make_unique<DatasetPlot>(dataset);
  item->m_symbol = SymbolOfLetter(letter);
  // The reference is taken before the move empties the pointer. It stays valid because the list
  // now owns the same object.
  DatasetPlot& added = *item;
  m_list->Add(std::move(item));
  ApplyStyle(added);
}

void PlotState::DropActivePlot() {
  Touch();
  if (m_list->Active()) m_list->Remove(m_list->Active());
}

// A dataset may be plotted more than once, so the loop runs until no item shows it. Items do not
// own their dataset, so this has to be called before the dataset is destroyed.
void PlotState::RemoveDataset(const Dataset* dataset) {
  Touch();
  while (DatasetPlot* item = m_list->FindByDataset(dataset)) m_list->Remove(item);
}

Dataset* PlotState::ActiveDataset() const {
  return m_list->Active() ? m_list->Active()->m_dataset : nullptr;
}

Dataset* PlotState::SecondDataset() const {
  return m_list->Second() ? m_list->Second()->m_dataset : nullptr;
}

void PlotState::SetActiveColor(Color color) {
  Touch();
  if (m_list->Active()) m_list->Active()->m_color = color;
}

void PlotState::SetActiveSymbol(int symbol) {
  Touch();
  if (m_list->Active()) m_list->Active()->m_symbol = symbol;
}

void PlotState::ToggleActiveSymbol() {
  Touch();
  if (DatasetPlot* a = m_list->Active())
    a->m_symbol = a->m_symbol == SYMBOL_LINE ? SYMBOL_POINT : SYMBOL_LINE;
}

}  // namespace torven
