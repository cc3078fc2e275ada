// The mouse and keys on the plot.
#include "app/ViewGestures.h"

#include <algorithm>
#include <cmath>

#include "data/Dataset.h"
#include "plot/PlotState.h"

namespace torven {

void ViewGestures::ShowReadout(int x, int y) {
  auto [xText, yText] = m_context.Plot().TrackMouse(x, y);
  m_context.Services().SetPaneText(1, xText.substr(0, 63));
  m_context.Services().SetPaneText(2, yText.substr(0, 63));
}

void ViewGestures::FollowPointer() {
  const Point mouse = m_context.Plot().m_mouse;
  if (m_pointerSeen) ShowReadout(mouse.x, mouse.y);
}

void ViewGestures::OnMouseMove(int x, int y) {
  PlotState& plot = m_context.Plot();
  WindowServices& services = m_context.Services();
  m_pointerSeen = true;
  ShowReadout(x, y);
  const DatasetPlot* over = m_dragging || m_panning ? nullptr : plot.List().HitTest(x, y);
  const RemoteSource* remote = over ? over->m_dataset->Remote() : nullptr;
  services.SetToolTip(!over    ? ""
                      : remote ? over->m_dataset->GetName() + ": " + std::to_string(remote->Rows()) + " points in " +
                                     remote->Where()
                               : over->m_dataset->GetName() + ": " + std::to_string(over->m_dataset->GetPointCount()) +
                                     " points");
  if (m_dragging) services.SetRubberBand(RubberBand());
  if (m_panning) {
    // The panel the drag started in moves, wherever the pointer goes.
    const int panel = plot.SeveralAxes() ? m_panPanel : -1;
    const auto view =
        panel >= 0 ? plot.AxisView(panel, false) : plot.CurrentView()->ScaledToDevice(1);
    GestureView(PannedWindow(*view, x - m_panLast.x, y - m_panLast.y), panel);
    m_panLast = Point{x, y};
  }
}

std::unique_ptr<CartesianTransform> ViewGestures::ViewAt(int x, int y, int& panel) const {
  const PlotState& plot = m_context.Plot();
  panel = -1;
  if (!plot.SeveralAxes()) return plot.CurrentView()->ScaledToDevice(1);
  panel = plot.PanelAt(x, y);
  return plot.AxisView(panel, false);
}

void ViewGestures::GestureView(const std::optional<std::array<float, 4>>& window, int panel) {
  if (!window) return;
  PlotState& plot = m_context.Plot();
  if (panel >= 0) {
    plot.ApplyPanelWindow(panel, *window, !m_gesture);
    m_gesture = true;
    return;
  }
  if (m_gesture) {
    plot.SetCurrentWindow(*window);
  } else {
    plot.PushView(plot.CurrentView()->IsPolar() ? VIEW_POLAR : VIEW_CARTESIAN, *window);
    m_gesture = true;
  }
}

void ViewGestures::OnWheel(int x, int y, double notches, ZoomAxes axes) {
  if (m_dragging || m_panning) return;
  // A notch away from the user zooms in by 15 %, one towards the user out as much.
  int panel = -1;
  const auto view = ViewAt(x, y, panel);
  GestureView(ZoomedWindow(*view, x, y, std::pow(0.85, notches), axes), panel);
}

void ViewGestures::OnPanStart(int x, int y) {
  if (m_dragging || m_panning) return;
  EndGesture();
  m_panning = true;
  m_panLast = Point{x, y};
  ViewAt(x, y, m_panPanel);
}

void ViewGestures::OnPanEnd() {
  m_panning = false;
  EndGesture();
}

void ViewGestures::OnArrowKey(int dx, int dy) {
  if (m_dragging || m_panning) return;
  const Rect whole = m_context.Plot().CurrentView()->m_rect;
  int panel = -1;
  const auto view = ViewAt(whole.left, whole.top, panel);  // among panels, the top one
  const Rect& r = view->m_rect;
  // The picture moves the other way: the view goes right, its content left.
  GestureView(PannedWindow(*view, -dx * (r.right - r.left) / 10.0, dy * (r.bottom - r.top) / 10.0),
              panel);
}

Rect ViewGestures::RubberBand() const {
  const Point last = m_context.Plot().m_mouse;
  return Rect{std::min(m_anchor.x, last.x), std::min(m_anchor.y, last.y),
              std::max(m_anchor.x, last.x), std::max(m_anchor.y, last.y)};
}

void ViewGestures::OnLButtonDown(int x, int y) {
  if (m_dragging || m_panning) return;
  EndGesture();
  PlotState& plot = m_context.Plot();
  if (DatasetPlot* item = plot.List().HitTest(x, y)) {
    plot.List().SetActive(item);
    PaintSelectors();
    // The title bar names the active dataset's file: at once, without drawing the plot again.
    m_context.Services().SetTitle(m_context.Title());
    return;
  }
  // A zoom drag: the band runs from here to the last mouse position, empty at the start.
  m_dragging = true;
  m_anchor = Point{x, y};
  plot.m_mouse = m_anchor;
  m_context.Services().SetRubberBand(RubberBand());
}

void ViewGestures::OnLButtonUp() {
  if (!m_dragging) return;
  m_dragging = false;
  m_context.Services().SetRubberBand(std::nullopt);
  // The band ends at the last position the mouse reported, not where the button rose.
  const Rect r = RubberBand();
  if (r.Width() > 9 && r.Height() > 9) {
    PlotState& plot = m_context.Plot();
    int panel = -1;
    const auto view = ViewAt(m_anchor.x, m_anchor.y, panel);
    const std::array<float, 4> window = view->RectToWindow(r.left, r.top, r.right, r.bottom);
    if (panel >= 0)
      plot.ApplyPanelWindow(panel, window, true);
    else
      plot.PushView(VIEW_CARTESIAN, window);
  }
}

void ViewGestures::PaintSelectors() {
  PlotState& plot = m_context.Plot();
  m_context.Services().DrawOnClient([&plot](Surface& s) { plot.List().PaintSelectors(s); });
}

void ViewGestures::OnRButtonDown(int x, int y) {
  if (m_dragging) return;
  DatasetPlot* item = m_context.Plot().List().HitTest(x, y);
  if (!item) return;
  m_context.Plot().List().SetSecond(item);
  PaintSelectors();
}

}  // namespace torven
