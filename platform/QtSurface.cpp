// A Surface over a QPainter, drawing as the plot engine expects of a device.
#include "platform/QtSurface.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QString>

namespace {
// The surface's own font, when none is selected: the measures of a system font.
const char* kDefaultFace = "Liberation Sans";
constexpr int kDefaultPointSize = 100;

QRectF Box(int left, int top, int right, int bottom) {
  // Right and bottom edges are outside, as in the engine. Aliased, Qt's ellipse through
  // the pixel centres covers exactly the pixels from left to right - 1 (measured).
  return QRectF(std::min(left, right) + 0.5, std::min(top, bottom) + 0.5,
                std::abs(right - left) - 1, std::abs(bottom - top) - 1);
}
}  // namespace

QColor ToQColor(Color color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }

QtSurface::QtSurface(QPainter& painter, int deviceWidth, int dpi)
    : m_painter(painter), m_deviceWidth(deviceWidth), m_dpi(dpi) {
  m_painter.setRenderHint(QPainter::Antialiasing, false);
  m_painter.setRenderHint(QPainter::TextAntialiasing, true);
  m_painter.setFont(QtFont(m_font));
  m_painter.setBrush(ToQColor(m_brush.color));
  ApplyPen();
}

QtSurface::~QtSurface() { Flush(); }

QFont QtSurface::QtFont(const Font& font) const {
  QFont f(QString::fromStdString(font.face.empty() ? kDefaultFace : font.face));
  int tenths = font.pointSize > 0 ? font.pointSize : kDefaultPointSize;
  f.setPixelSize(std::max(1, (tenths * m_dpi + 360) / 720));
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setStyleStrategy(QFont::PreferDefault);
  return f;
}

void QtSurface::ApplyPen() {
  QPen pen(ToQColor(m_pen.color));
  pen.setWidth(std::max(1, m_pen.width));
  pen.setCapStyle(Qt::FlatCap);  // a line leaves out its end point
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setStyle(m_pen.style == PS_DOT ? Qt::DotLine : Qt::SolidLine);
  m_painter.setPen(pen);
}

void QtSurface::Flush() {
  if (!m_lines.isEmpty()) {
    m_painter.drawLines(m_lines);
    m_lines.clear();
  }
  if (!m_pixels.isEmpty()) {
    QPen saved = m_painter.pen();
    m_painter.setPen(QPen(ToQColor(m_pixelColor), 1));
    m_painter.drawPoints(m_pixels.constData(), static_cast<int>(m_pixels.size()));
    m_painter.setPen(saved);
    m_pixels.clear();
  }
}

Pen QtSurface::SelectPen(const Pen& pen) {
  Flush();
  Pen previous = m_pen;
  m_pen = pen;
  ApplyPen();
  return previous;
}

Brush QtSurface::SelectBrush(const Brush& brush) {
  Flush();
  Brush previous = m_brush;
  m_brush = brush;
  m_painter.setBrush(ToQColor(brush.color));
  return previous;
}

Font QtSurface::SelectFont(const Font& font) {
  Flush();
  Font previous = m_font;
  m_font = font;
  m_painter.setFont(QtFont(font));
  return previous;
}

bool QtSurface::CanCreateFont(const Font& font) { return !font.face.empty(); }

TextMetrics QtSurface::GetTextMetrics() {
  QFontMetrics metrics(QtFont(m_font), m_painter.device());
  return {metrics.height(), metrics.averageCharWidth()};
}

void QtSurface::MoveTo(int x, int y) { m_position = QPoint(x, y); }

void QtSurface::LineTo(int x, int y) {
  if (!m_pixels.isEmpty()) Flush();
  QPoint to(x, y);
  if (to != m_position) m_lines.append(QLine(m_position, to));
  m_position = to;
}

void QtSurface::SetPixel(int x, int y, Color color) {
  if (!m_lines.isEmpty() || (!m_pixels.isEmpty() && color != m_pixelColor)) Flush();
  m_pixelColor = color;
  m_pixels.append(QPoint(x, y));
}

void QtSurface::Ellipse(int left, int top, int right, int bottom) {
  Flush();
  m_painter.drawEllipse(Box(left, top, right, bottom));
}

void QtSurface::TextOut(int x, int y, std::string_view text) {
  Flush();
  QFontMetrics metrics(m_painter.font(), m_painter.device());
  QPen saved = m_painter.pen();
  m_painter.setPen(Qt::black);
  m_painter.drawText(QPoint(x, y + metrics.ascent()),
                     QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  m_painter.setPen(saved);
}

void QtSurface::IntersectClipRect(const RECT& r) {
  Flush();
  m_painter.setClipRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                        m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void QtSurface::RemoveClip() {
  Flush();
  m_painter.setClipping(false);
}

void QtSurface::FillRegion(const EllipticRegion& region, const Brush& brush) {
  Flush();
  QPainterPath path;
  path.addEllipse(Box(region.box.left, region.box.top, region.box.right, region.box.bottom));
  m_painter.fillPath(path, ToQColor(brush.color));
}

void QtSurface::PaintRegion(const EllipticRegion& region) { FillRegion(region, m_brush); }

void QtSurface::FrameRegion(const EllipticRegion& region, const Brush& brush, int width,
                            int height) {
  Flush();
  const RECT& b = region.box;
  QPainterPath ring;
  ring.setFillRule(Qt::OddEvenFill);
  ring.addEllipse(Box(b.left, b.top, b.right, b.bottom));
  ring.addEllipse(Box(b.left + width, b.top + height, b.right - width, b.bottom - height));
  m_painter.fillPath(ring, ToQColor(brush.color));
}
