// The mouse and keys on the plot: the readout, selector clicks, the zoom drag with its rubber
// band, and wheel, pan and arrow-key gestures.
#pragma once

#include <array>
#include <optional>

#include "app/Command.h"
#include "plot/ViewNavigation.h"

namespace torven {

class ViewGestures {
 public:
  explicit ViewGestures(CommandContext& context) : m_context(context) {}

  // The readout; during a zoom drag also the rubber band, during a pan the view follows.
  void OnMouseMove(int x, int y);
  // A click on a selector makes its item active; elsewhere a zoom drag starts, which the
  // button's release ends. Until then every command and key is dropped.
  void OnLButtonDown(int x, int y);
  void OnLButtonUp();
  void OnRButtonDown(int x, int y);
  bool Dragging() const { return m_dragging; }
  // A gesture (a burst of wheel steps or arrow keys, or one pan drag) adds one view to the
  // history and then moves that view; EndGesture (the platform's pause after a burst), a
  // command, a click or the end of the drag ends it.
  void OnWheel(int x, int y, double notches, ZoomAxes axes);
  void OnPanStart(int x, int y);
  void OnPanEnd();
  bool Panning() const { return m_panning; }
  // dx, dy −1, 0 or 1: the view moves a tenth of its width or height (1: right, up).
  void OnArrowKey(int dx, int dy);
  void EndGesture() { m_gesture = false; }
  // After the view moved under a pointer that did not: the readout of what lies under it now.
  void FollowPointer();

 private:
  void ShowReadout(int x, int y);
  // A gesture's step: the first adds a view of the current kind, the next ones move it.
  // The view a gesture at (x, y) works in: among panels, the left axis of the panel there
  // (its index in panel), else the current view (panel -1).
  std::unique_ptr<CartesianTransform> ViewAt(int x, int y, int& panel) const;
  // The window a gesture moved to in panel (-1: the current view's own).
  void GestureView(const std::optional<std::array<float, 4>>& window, int panel);
  // The rubber-band rectangle from the anchor to the last mouse position.
  Rect RubberBand() const;
  // The selector circles drawn again over the picture, nothing else.
  void PaintSelectors();

  CommandContext& m_context;
  bool m_dragging = false;
  Point m_anchor;
  bool m_gesture = false;  // a wheel, pan or arrow gesture has added the current view
  int m_panPanel = -1;     // the panel a pan drag started in
  bool m_panning = false;
  Point m_panLast;
  bool m_pointerSeen = false;  // the pointer has been over the plot: the readout follows it
};

}  // namespace torven
