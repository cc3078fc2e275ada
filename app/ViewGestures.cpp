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
  services.SetToolTip(over ? over->m_dataset->GetName() + ": " +
                                 std::to_string(over->m_dataset->GetPointCount()) + " points"
                           : "");
  if (m_dragging) services.SetRubberBand(RubberBand());
  if (m_panning) {
    GestureView(PannedWindow(*plot.CurrentView(), x - m_panLast.x, y - m_panLast.y));
    m_panLast = Point{x, y};
  }
}

void ViewGestures::GestureView(const std::optional<std::array<float, 4>>& window) {
  if (!window) return;
  PlotState& plot = m_context.Plot();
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
  GestureView(ZoomedWindow(*m_context.Plot().CurrentView(), x, y, std::pow(0.85, notches), axes));
}

void ViewGestures::OnPanStart(int x, int y) {
  if (m_dragging || m_panning) return;
  EndGesture();
  m_panning = true;
  m_panLast = Point{x, y};
}

void ViewGestures::OnPanEnd() {
  m_panning = false;
  EndGesture();
}

void ViewGestures::OnArrowKey(int dx, int dy) {
  if (m_dragging || m_panning) return;
  const CartesianTransform& view = *m_context.Plot().CurrentView();
  const Rect& r = view.m_rect;
  // The picture moves the other way: the view goes right, its content left.
  GestureView(PannedWindow(view, -dx * (r.right - r.left) / 10.0, dy * (r.bottom - r.top) / 10.0));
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
    plot.PushView(VIEW_CARTESIAN, plot.CurrentView()->RectToWindow(r.left, r.top, r.right, r.bottom));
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
