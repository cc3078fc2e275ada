// The plot state: plotted items with the active and second selection, the history of views
// with the current one, the grid, the requested aspect ratio and the status readout.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plot/Grid.h"
#include "plot/PlotList.h"
#include "plot/Transform.h"

namespace torven {

constexpr int VIEW_CARTESIAN = 0;
constexpr int VIEW_POLAR = 1;

// Where the ticks of a Cartesian view go: equal divisions of the view, or round values.
enum class TickStyle { Equal, Rounded };
// Where the legend goes: a corner inside the plot, outside it on the right, or the corner
// whose box covers the fewest drawn points.
enum class LegendCorner { None, TopRight, TopLeft, BottomRight, BottomLeft, OutsideRight, Best };
// Texts around the plot: above it, under the x labels, above the y labels.
struct PlotTitles {
  std::string title, x, y;
  std::string right;  // the right y axis's, beside its labels
  bool Empty() const { return title.empty() && x.empty() && y.empty() && right.empty(); }
  bool operator==(const PlotTitles&) const = default;
};

constexpr int kMaxPanels = 4;

// The look the user chooses: the font of labels, titles and legend, and the datasets' line
// width and marker size in layout pixels (a marker size of 0: the device's width over 200).
struct PlotStyle {
  std::string face = "Courier New";
  int pointSize = 100;  // tenths of a point
  int lineWidth = 1;
  int markerSize = 0;
  bool operator==(const PlotStyle&) const = default;
  Font TextFont() const { return Font{pointSize, face}; }
};

// A view of the history as it is kept: its kind, the window it was given, and every axis
// slot's y range.
struct ViewRecord {
  int kind = VIEW_CARTESIAN;
  std::array<float, 4> window{};
  std::array<std::array<float, 2>, CartesianTransform::kAxisSlots> axisRanges{};
};

class PlotState {
 public:
  PlotState();
  ~PlotState();
  PlotState(const PlotState&) = delete;
  PlotState& operator=(const PlotState&) = delete;

  // Each change of what the plot shows counts up its revision; the window compares it after
  // every command and event and repaints once when it moved. Drawing and layout never count.
  std::uint64_t Revision() const { return m_revision; }
  // The picture must be made again though no setting changed: a dataset's points or name
  // changed, or the plot was laid out for another surface (a printer, an image).
  void Touch() { ++m_revision; }

  void PushView(int kind, std::array<float, 4> window);
  void Layout(const Rect& client, Surface* surface);
  // Grid, labels, then the items clipped to the plot rectangle. false when the label font
  // could not be made (the caller shows FONT_NOT_AVAILABLE); a plot rectangle without area
  // draws nothing.
  bool Draw(Surface& surface);
  // The window's picture asks datasets kept elsewhere for their view beside it and is told
  // by ready when a view is made; nothing (the default) waits for the view (print, export).
  void SetRemoteReady(std::function<void()> ready) { m_remoteReady = std::move(ready); }
  // The time scale of x: the first plotted dataset's whose x is time, on a linear x axis of a
  // Cartesian view; nothing otherwise.
  std::optional<TimeScale> XTime() const;

  // The current view shows window from now on (a wheel or pan gesture under way): no view is
  // added and the grid stays.
  void SetCurrentWindow(std::array<float, 4> window);
  void FitHome();
  void GoHome();
  void Back();
  void Forward();
  void RemoveCurrentView();
  void SwitchToCartesian();
  void SwitchToPolar();

  std::array<float, 4> CurrentWindow() const { return CurrentView()->m_window; }
  CartesianTransform* CurrentView() const { return m_views[m_current].get(); }
  float CurrentAspect() const;
  void SetAspect(float ratio) {
    m_aspect = ratio;
    Touch();
  }
  float Aspect() const { return m_aspect; }
  // The history of views, oldest first, and the history put back with the current view at
  // current (the grid keeps its settings). An empty history leaves the views as they are.
  std::vector<ViewRecord> History() const;
  void RestoreHistory(const std::vector<ViewRecord>& views, int current);
  // The x and y readout of a client point: in a polar view the angle and the radius.
  std::pair<std::string, std::string> TrackMouse(int x, int y);

  void AddPlot(Dataset* dataset);
  void AddPlotWithSymbol(Dataset* dataset, char letter);
  void DropActivePlot();
  void RemoveDataset(const Dataset* dataset);
  Dataset* ActiveDataset() const;
  Dataset* SecondDataset() const;
  void SetActiveColor(Color color);
  void SetActiveSymbol(int symbol);
  void ToggleActiveSymbol();

  // Settings of the look that outlive views (a new view's grid follows the tick style).
  void SetTickStyle(TickStyle style);
  TickStyle GetTickStyle() const { return m_tickStyle; }
  void SetTitles(PlotTitles titles) {
    m_titles = std::move(titles);
    Touch();
  }
  const PlotTitles& Titles() const { return m_titles; }
  void SetLegend(LegendCorner corner) {
    m_legend = corner;
    Touch();
  }
  // The grid's lines and tick counts.
  void ApplyGrid(const GridSettings& settings);
  // Logarithmic x and y axes for every Cartesian view (their ticks at decades); a window
  // reaching 0 or below starts at the smallest positive value plotted instead.
  void SetLogAxes(bool x, bool y);
  bool LogX() const { return m_logX; }
  bool LogY() const { return m_logY; }
  // A logarithmic scale for the right y axes (the left ones follow SetLogAxes); their ranges
  // made positive.
  void SetLogRight(bool log);
  bool LogRight() const { return m_logRight; }
  LegendCorner Legend() const { return m_legend; }
  // Where the legend's box goes in the current layout, measured in the surface's font.
  Rect LegendBox(Surface& surface) const;
  // Panels stacked from the top that share the x axis (1 to kMaxPanels); items in panels
  // that go move to the last one.
  void SetPanels(int count);
  int Panels() const { return m_panels; }
  // The active item into a panel (0 the top one) and onto its left or right y axis.
  void PlaceActive(int panel, bool right);
  // Whether more than the one pair of axes is drawn (panels, or a right y axis).
  bool SeveralAxes() const;
  // A panel's rectangle in the current layout, and the panel a client point falls in (the
  // nearest one).
  Rect PanelRect(int panel) const;
  int PanelAt(int x, int y) const;
  // The current view as one panel's axis shows it: the panel's rectangle, the shared x range
  // and that axis's y range.
  std::unique_ptr<CartesianTransform> AxisView(int panel, bool right) const;
  // A gesture's window in one panel: its x range for every panel, its y range for that
  // panel's left axis (the right one follows in proportion); as a new view when push.
  void ApplyPanelWindow(int panel, std::array<float, 4> window, bool push);

  // Every item, and the grid's labels, take the style at once; new items take it too.
  void SetStyle(const PlotStyle& style);
  const PlotStyle& Style() const { return m_style; }

  PlotList& List() { return *m_list; }
  const PlotList& List() const { return *m_list; }
  Grid& GetGrid() { return *m_grid; }
  const Grid& GetGrid() const { return *m_grid; }
  int ViewCount() const { return static_cast<int>(m_views.size()); }
  int CurrentIndex() const { return static_cast<int>(m_current); }
  CartesianTransform* ViewAt(int i) const { return m_views.at(i).get(); }
  const std::string& XReadoutFormat() const { return m_xReadoutFormat; }
  const std::string& YReadoutFormat() const { return m_yReadoutFormat; }
  Point m_mouse;

 private:
  void MakeGrid(bool polar);
  void ApplyStyle(DatasetPlot& item) const;
  // The current Cartesian grid made again for the tick style and axes, its settings kept.
  void RemakeCartesianGrid();
  // The datasets in view's rectangle (clipped to it), in the surface's device pixels: all of
  // them, or those of one axis slot.
  void DrawItems(Surface& surface, const CartesianTransform& view, int slot = -1);
  // Panels and right axes: each panel's grid, labels and items.
  bool DrawPanels(Surface& surface);
  // The right axis's labels: at round values of its own with their marks when the ticks are
  // rounded or it is logarithmic, else at the rows of the left one's.
  void DrawRightLabels(Surface& surface, const CartesianTransform& right,
                       const std::vector<int>& rows) const;
  // A view's y range of an axis slot.
  std::array<float, 2> SlotRange(const CartesianTransform& view, int slot) const;
  bool HasSlot(int slot) const;
  // A right axis's range made positive while it is logarithmic.
  std::array<float, 2> SlotPositive(int slot, std::array<float, 2> range) const;
  void DrawTitles(Surface& surface);
  // window with its log axes' ranges made positive.
  std::array<float, 4> PositiveWindow(std::array<float, 4> window) const;
  void DrawLegend(Surface& surface);
  // The legend's names (at most 40 characters each) and its box's size in the selected font.
  std::vector<std::string> LegendNames() const;
  std::pair<int, int> LegendSize(Surface& surface, const std::vector<std::string>& names) const;
  // The corner of the plot rectangle whose box of that size covers the fewest points drawn.
  LegendCorner LeastCoveredCorner(int width, int height) const;
  // After the current view changed: a grid of the view's kind (settings kept when it is).
  void MatchGridToView();

  std::vector<std::unique_ptr<CartesianTransform>> m_views;  // oldest first; the first is home
  std::size_t m_current = 0;
  std::unique_ptr<PlotList> m_list;
  float m_aspect = 1.0f;
  std::unique_ptr<Grid> m_grid;
  std::string m_xReadoutFormat;
  std::string m_yReadoutFormat;
  TickStyle m_tickStyle = TickStyle::Equal;
  PlotTitles m_titles;
  PlotStyle m_style;
  std::function<void()> m_remoteReady;
  std::optional<TimeScale> m_drawTime;  // XTime as of the drawing pass
  bool m_gridForTime = false;           // the grid was made for a time axis
  int m_panels = 1;
  int m_panelGap = 0;  // pixels between stacked panels, set by the layout
  LegendCorner m_legend = LegendCorner::None;
  bool m_logX = false, m_logY = false;
  bool m_logRight = false;
  std::uint64_t m_revision = 0;
};

// A window whose width or height is zero, widened around its value (by 1 at zero, else by a
// tenth of the value's size), so that no view divides by zero.
std::array<float, 4> WidenedWindow(std::array<float, 4> window);

}  // namespace torven
