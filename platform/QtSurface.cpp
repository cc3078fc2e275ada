// A Surface over a QPainter, drawing as the plot engine expects of a device.
#include "platform/QtSurface.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainterPath>
#include <QString>

#include "plot/Clip.h"

namespace torven {

namespace {
// The surface's own font, when none is selected: the measures of a system font.
const char* kDefaultFace = "Liberation Sans";
constexpr int kDefaultPointSize = 100;

// A clip rectangle as the box that segments are cut to: its pixels' outer edges.
DBOX ClipBox(const QRect& r) {
  return {double(r.left()), double(r.top()), double(r.left() + r.width()),
          double(r.top() + r.height())};
}

QRectF Box(int left, int top, int right, int bottom) {
  // Right and bottom edges are outside, as in the engine. Aliased, Qt's ellipse through
  // the pixel centres covers exactly the pixels from left to right - 1 (measured).
  return QRectF(std::min(left, right) + 0.5, std::min(top, bottom) + 0.5,
                std::abs(right - left) - 1, std::abs(bottom - top) - 1);
}
}  // namespace

std::vector<std::string> InstalledFontFamilies() {
  std::vector<std::string> sans, others;
  for (const QString& family : QFontDatabase::families())
    (family.contains("Sans") ? sans : others).push_back(family.toStdString());
  sans.insert(sans.end(), others.begin(), others.end());
  return sans;
}

QColor ToQColor(Color color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }

QtSurface::QtSurface(QPainter& painter, int deviceWidth, int dpi, double pixelScale)
    : m_painter(painter), m_deviceWidth(deviceWidth), m_dpi(dpi), m_pixelScale(pixelScale) {
  if (auto* image = dynamic_cast<QImage*>(painter.device());
      image && (image->format() == QImage::Format_RGB32 ||
                image->format() == QImage::Format_ARGB32 ||
                image->format() == QImage::Format_ARGB32_Premultiplied)) {
    // constBits does not detach: the painter draws into this same memory.
    m_rasterImage = true;
    m_direct = painter.worldTransform().isIdentity();
    m_bits = const_cast<std::uint8_t*>(image->constBits());
    m_stride = image->bytesPerLine();
    m_image = m_clip = image->rect();
  }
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

void QtSurface::BeginDevicePixels(const Rect& clip) {
  Flush();
  m_layout = {m_painter.worldTransform(), m_direct, m_clip, m_hasUserClip, m_userClip};
  m_inDevicePixels = true;
  QTransform device = QTransform::fromScale(1 / m_pixelScale, 1 / m_pixelScale) * m_layout.transform;
  // An image scaled by its own pixel scale: its pixels themselves, exactly.
  if (std::abs(device.m11() - 1) < 1e-9 && std::abs(device.m22() - 1) < 1e-9 && !device.isRotating() &&
      device.dx() == 0 && device.dy() == 0)
    device = QTransform();
  m_painter.setWorldTransform(device);
  const QRect rect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  m_userClip = rect;
  m_hasUserClip = true;
  m_painter.setClipRect(rect, Qt::ReplaceClip);
  m_direct = m_rasterImage && device.isIdentity();
  m_clip = m_image & rect;
  ApplyPen();
}

void QtSurface::EndDevicePixels() {
  if (!m_inDevicePixels) return;
  Flush();
  m_inDevicePixels = false;
  m_painter.setWorldTransform(m_layout.transform);
  m_direct = m_layout.direct;
  m_clip = m_layout.clip;
  m_hasUserClip = m_layout.hasUserClip;
  m_userClip = m_layout.userClip;
  if (m_hasUserClip)
    m_painter.setClipRect(m_userClip, Qt::ReplaceClip);
  else
    m_painter.setClipping(false);
  ApplyPen();
}

void QtSurface::ApplyPen() {
  m_stamp = std::max(1, m_pen.width);
  QPen pen(ToQColor(m_pen.color));
  pen.setWidth(std::max(1, m_pen.width));
  pen.setCapStyle(Qt::FlatCap);  // a line leaves out its end point
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setStyle(m_pen.style == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
  m_painter.setPen(pen);
}

void QtSurface::Flush() {
  FlushSpan();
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
  Flush();  // the open run is drawn in the pen it was made with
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
  QPoint to(x, y);
  if (Rasters()) {
    RasterLine(m_position.x(), m_position.y(), x, y);
  } else if (to != m_position) {
    if (!m_pixels.isEmpty()) Flush();
    DPOINT a{double(m_position.x()), double(m_position.y())}, b{double(x), double(y)};
    if (!m_hasUserClip || ClipSegment(a, b, ClipBox(m_userClip)))
      m_lines.append(QLineF(a.x, a.y, b.x, b.y));
  }
  m_position = to;
}

void QtSurface::SetPixel(int x, int y, Color color) {
  if (m_direct) {
    FlushSpan();
    Plot(x, y, 0xFF000000u | ToQColor(color).rgb());
    return;
  }
  if (!m_lines.isEmpty() || (!m_pixels.isEmpty() && color != m_pixelColor)) Flush();
  m_pixelColor = color;
  m_pixels.append(QPoint(x, y));
}

void QtSurface::FillPixels(const Rect& rect, Color color) {
  if (!m_direct) {
    // One rectangle on a vector device, not a point per pixel.
    Flush();
    QRect r(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (m_hasUserClip) r &= m_userClip;
    if (!r.isEmpty()) m_painter.fillRect(r, ToQColor(color));
    return;
  }
  FlushSpan();
  FillArgb(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
           0xFF000000u | ToQColor(color).rgb());
}

void QtSurface::FillArgb(QRect r, std::uint32_t argb) {
  r &= m_clip;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(m_bits + static_cast<std::ptrdiff_t>(y) * m_stride);
    std::fill(row + r.left(), row + r.right() + 1, argb);
  }
}

void QtSurface::FlushSpan() {
  if (!m_spanOpen) return;
  m_spanOpen = false;
  const int before = (m_stamp - 1) / 2;
  FillArgb(QRect(m_spanX - before, m_spanTop - before, m_stamp,
                 m_spanBottom - m_spanTop + m_stamp),
           0xFF000000u | ToQColor(m_pen.color).rgb());
}

void QtSurface::RasterLine(int x0, int y0, int x1, int y1) {
  if (x0 == x1 && y0 == y1) return;
  if (x0 == x1) {
    // A vertical line leaves out its end: the pixels from y0 toward y1, y1 excluded.
    int lo = y1 > y0 ? y0 : y1 + 1, hi = y1 > y0 ? y1 - 1 : y0;
    // Joined to the open run of its column (a chain of lines meets it end to start).
    if (m_spanOpen && m_spanX == x0 && lo <= m_spanBottom + 1 && hi >= m_spanTop - 1) {
      m_spanTop = std::min(m_spanTop, lo);
      m_spanBottom = std::max(m_spanBottom, hi);
      return;
    }
    FlushSpan();
    m_spanOpen = true;
    m_spanX = x0, m_spanTop = lo, m_spanBottom = hi;
    return;
  }
  FlushSpan();
  // A line far outside is first cut to the clip (with a margin), so that no loop runs over
  // pixels that cannot be drawn.
  const QRect box = m_clip.adjusted(-2 - m_stamp, -2 - m_stamp, 2 + m_stamp, 2 + m_stamp);
  bool keepEnd = false;  // whether (x1, y1) is the line's own end, left out
  if (!box.contains(x0, y0) || !box.contains(x1, y1)) {
    DPOINT a{double(x0), double(y0)}, b{double(x1), double(y1)};
    if (!ClipSegment(a, b, {double(box.left()), double(box.top()), double(box.right()),
                            double(box.bottom())}))
      return;
    keepEnd = b.x != x1 || b.y != y1;  // the end lies outside: the cut point is drawn like any other
    x0 = static_cast<int>(std::lround(a.x)), y0 = static_cast<int>(std::lround(a.y));
    x1 = static_cast<int>(std::lround(b.x)), y1 = static_cast<int>(std::lround(b.y));
  }
  const std::uint32_t argb = 0xFF000000u | ToQColor(m_pen.color).rgb();
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    if (x0 == x1 && y0 == y1) {
      if (keepEnd) Stamp(x0, y0, argb);
      break;
    }
    Stamp(x0, y0, argb);
    int e2 = 2 * error;
    if (e2 >= dy) error += dy, x0 += sx;
    if (e2 <= dx) error += dx, y0 += sy;
  }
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
  const QString shown = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
  if (m_font.angle != 0) {
    // Turned about its top-left corner (Qt turns clockwise, the font's angle the other way).
    m_painter.save();
    m_painter.translate(x, y);
    m_painter.rotate(-m_font.angle / 10.0);
    m_painter.drawText(QPoint(0, metrics.ascent()), shown);
    m_painter.restore();
  } else {
    m_painter.drawText(QPoint(x, y + metrics.ascent()), shown);
  }
  m_painter.setPen(saved);
}

int QtSurface::TextWidth(std::string_view text) {
  QFontMetrics metrics(m_painter.font(), m_painter.device());
  return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

void QtSurface::DottedLine(int x, int y, int length, bool vertical, Color color) {
  if (m_direct) {
    Surface::DottedLine(x, y, length, vertical, color);
    return;
  }
  // One dashed line: dashes of one pixel on the odd coordinates along it.
  if (length <= 0) return;
  Flush();
  DPOINT a{double(x), double(y)};
  DPOINT b{vertical ? double(x) : double(x + length), vertical ? double(y + length) : double(y)};
  if (m_hasUserClip && !ClipSegment(a, b, ClipBox(m_userClip))) return;
  const double start = vertical ? a.y : a.x;
  QPen pen(ToQColor(color), 1);
  pen.setCapStyle(Qt::FlatCap);
  pen.setDashPattern({1, 1});
  pen.setDashOffset(std::fmod(std::floor(start), 2.0) == 0 ? 1 : 0);
  QPen saved = m_painter.pen();
  m_painter.setPen(pen);
  m_painter.drawLine(QLineF(a.x, a.y, b.x, b.y));
  m_painter.setPen(saved);
}

void QtSurface::IntersectClipRect(const Rect& r) {
  Flush();
  const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  m_userClip = m_hasUserClip ? m_userClip & rect : rect;
  m_hasUserClip = true;
  m_clip &= QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  m_painter.setClipRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                        m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void QtSurface::RemoveClip() {
  Flush();
  m_hasUserClip = false;
  m_clip = m_image;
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
  const Rect& b = region.box;
  QPainterPath ring;
  ring.setFillRule(Qt::OddEvenFill);
  ring.addEllipse(Box(b.left, b.top, b.right, b.bottom));
  ring.addEllipse(Box(b.left + width, b.top + height, b.right - width, b.bottom - height));
  m_painter.fillPath(ring, ToQColor(brush.color));
}

}  // namespace torven
