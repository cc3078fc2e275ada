// A Surface over a QPainter: non-antialiased, one-pixel pens, with the end point of a line
// and the right and bottom edges of an ellipse left out, as the plot engine expects.
#pragma once

#include <algorithm>

#include <QColor>
#include <QFont>
#include <QLine>
#include <QLineF>
#include <QPainter>
#include <QPoint>
#include <QTransform>
#include <QVector>

#include <string>
#include <vector>

#include "plot/Surface.h"

namespace torven {

class QtSurface : public Surface {
 public:
  // deviceWidth is the surface's width in layout pixels; dpi gives point sizes their pixels;
  // pixelScale is how many device pixels a layout pixel spans (the painter's own scale on an
  // image, or a finer grid on a vector device).
  QtSurface(QPainter& painter, int deviceWidth, int dpi = 96, double pixelScale = 1);
  ~QtSurface() override;

  Pen SelectPen(const Pen& pen) override;
  Brush SelectBrush(const Brush& brush) override;
  Font SelectFont(const Font& font) override;
  bool CanCreateFont(const Font& font) override;
  TextMetrics GetTextMetrics() override;
  int DeviceWidth() override { return m_deviceWidth; }
  double PixelScale() override { return m_pixelScale; }
  void BeginDevicePixels(const Rect& clip) override;
  void EndDevicePixels() override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetPixel(int x, int y, Color color) override;
  void FillPixels(const Rect& rect, Color color) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void TextOut(int x, int y, std::string_view text) override;
  int TextWidth(std::string_view text) override;
  void DottedLine(int x, int y, int length, bool vertical, Color color) override;
  void IntersectClipRect(const Rect& rect) override;
  void RemoveClip() override;
  void FillRegion(const EllipticRegion& region, const Brush& brush) override;
  void PaintRegion(const EllipticRegion& region) override;
  void FrameRegion(const EllipticRegion& region, const Brush& brush, int width,
                   int height) override;

  // The font a Font stands for on this surface: pixel-sized, so that printers and
  // generators with their own resolution draw it at the same size.
  QFont QtFont(const Font& font) const;
  // Draws what is batched (lines, pixels); done before every other kind of call.
  void Flush();

 private:
  void ApplyPen();
  // Into the image's memory, within the clip: a pixel, a run of pixels in one column, and
  // a line without its end point.
  void Plot(int x, int y, std::uint32_t argb) {
    if (m_clip.contains(x, y))
      reinterpret_cast<std::uint32_t*>(m_bits + static_cast<std::ptrdiff_t>(y) * m_stride)[x] = argb;
  }
  // The pixels a pen of m_stamp pixels covers around (x, y): a square, so that the pixels of
  // a wide line are those of the thin line widened, whatever order its parts come in.
  void Stamp(int x, int y, std::uint32_t argb) {
    if (m_stamp == 1) return Plot(x, y, argb);
    const int left = x - (m_stamp - 1) / 2, top = y - (m_stamp - 1) / 2;
    if (left < m_clip.left() || top < m_clip.top() || left + m_stamp - 1 > m_clip.right() ||
        top + m_stamp - 1 > m_clip.bottom())
      return FillArgb(QRect(left, top, m_stamp, m_stamp), argb);
    auto* row = reinterpret_cast<std::uint32_t*>(m_bits + static_cast<std::ptrdiff_t>(top) * m_stride) + left;
    for (int j = 0; j < m_stamp; ++j, row += m_stride / 4) std::fill(row, row + m_stamp, argb);
  }
  void FillArgb(QRect r, std::uint32_t argb);
  // Whether lines in the selected pen are drawn into the image's memory.
  bool Rasters() const {
    return m_direct && m_pen.style == PenStyle::Solid;
  }
  void FlushSpan();
  void RasterLine(int x0, int y0, int x1, int y1);

  QPainter& m_painter;
  int m_deviceWidth;
  int m_dpi;
  double m_pixelScale;
  Pen m_pen;
  Brush m_brush;
  Font m_font;
  QPoint m_position;
  QVector<QLineF> m_lines;   // with m_pen, not yet drawn
  QVector<QPoint> m_pixels;  // in m_pixelColor, not yet drawn
  Color m_pixelColor = 0;

  // On a 32-bit image with no transformation, solid one-pixel lines and pixels are written
  // straight into its memory: a plot of millions of points would spend most of its time in
  // drawing calls otherwise. Vertical runs in one column are merged first: a line through
  // many points that fall in one column draws each pixel of the column once.
  bool m_direct = false;
  bool m_rasterImage = false;  // the device is an image whose memory can be written
  int m_stamp = 1;             // the pen's width in pixels, when rastered
  std::uint8_t* m_bits = nullptr;
  std::ptrdiff_t m_stride = 0;
  QRect m_image;
  QRect m_clip;
  // The clip the engine asked for, which vector devices (SVG, PDF, printers) are given as
  // geometry already cut to it: not every reader honours a clip path.
  bool m_hasUserClip = false;
  QRect m_userClip;
  // Between BeginDevicePixels and EndDevicePixels: what the layout's drawing had.
  bool m_inDevicePixels = false;
  struct LayoutState {
    QTransform transform;
    bool direct;
    QRect clip;
    bool hasUserClip;
    QRect userClip;
  } m_layout{};
  bool m_spanOpen = false;
  int m_spanX = 0, m_spanTop = 0, m_spanBottom = 0;  // pixels m_spanTop … m_spanBottom
};

QColor ToQColor(Color color);

// The font families installed, sans faces first.
std::vector<std::string> InstalledFontFamilies();

}  // namespace torven
