// The base of every drawable element of the plot: pen style, pen width, colour, Draw.
#pragma once

#include "plot/DrawContext.h"
#include "plot/Surface.h"

namespace torven {

class PlotObject {
 public:
  PlotObject() = default;
  virtual ~PlotObject() = default;
  virtual void Draw(Surface& surface, DrawContext& context) = 0;
  void SetAttributes(PenStyle style, int width, Color color) {
    m_penStyle = style;
    m_penWidth = width;
    m_color = color;
  }
  Pen MakePen() const { return Pen{m_penStyle, m_penWidth, m_color}; }

  PenStyle m_penStyle = PenStyle::Solid;
  int m_penWidth = 1;
  Color m_color = Rgb(0, 0, 0);
};

}  // namespace torven
