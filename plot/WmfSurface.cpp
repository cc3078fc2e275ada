// The metafile encoder. Records are: a size in 16-bit words (4 bytes, the 3-word record
// header included), a function number (2 bytes), then parameter words, all little-endian;
// coordinates are given y before x, as the format stores them.
#include "plot/WmfSurface.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace torven {

namespace {

// Function numbers of the records written.
enum : std::uint16_t {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_SETBKMODE = 0x0102,
  META_SETTEXTALIGN = 0x012E,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_DELETEOBJECT = 0x01F0,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F,
  META_TEXTOUT = 0x0521,
};

constexpr std::uint16_t TRANSPARENT = 1;
constexpr std::uint16_t BS_SOLID = 0, BS_NULL = 1;
constexpr const char* kDefaultFace = "Liberation Sans";
constexpr int kDefaultPointSize = 100;

// A coordinate or size as a 16-bit word; values beyond its range are held at its ends
// rather than wrapped.
std::uint16_t W(int value) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(value, -32768, 32767)));
}
std::uint16_t Lo(Color c) { return static_cast<std::uint16_t>(c & 0xFFFF); }
std::uint16_t Hi(Color c) { return static_cast<std::uint16_t>((c >> 16) & 0xFF); }

// Bytes packed two to a word, low byte first, padded with zeros.
void AppendBytes(std::vector<std::uint16_t>& words, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const auto lo = static_cast<std::uint8_t>(bytes[i]);
    const auto hi = i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : 0;
    words.push_back(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
}

}  // namespace

// What lines and pixels may reach beyond the picture, in layout pixels.
constexpr int kMargin = 16;

WmfSurface::WmfSurface(Surface& attribute, const Rect& window, int dpi, int unitsPerPixel)
    : m_attribute(attribute),
      m_dpi(dpi),
      m_grid(std::max(1, unitsPerPixel)),
      m_units(m_grid),
      m_window(U(window)) {
  Record(META_SETWINDOWORG, {W(m_window.top), W(m_window.left)});
  Record(META_SETWINDOWEXT, {W(m_window.Height()), W(m_window.Width())});
  Record(META_SETBKMODE, {TRANSPARENT});
  Record(META_SETTEXTALIGN, {0});  // top-left
  Record(META_SETTEXTCOLOR, {Lo(0), Hi(0)});
  // The defaults the other surfaces start from: a black one-pixel pen, a white brush.
  Replace(PEN, META_CREATEPENINDIRECT, PenParams(m_pen));
  Replace(BRUSH, META_CREATEBRUSHINDIRECT, BrushParams(m_brush));
}

void WmfSurface::Record(std::uint16_t function, const std::vector<std::uint16_t>& params) {
  const auto size = static_cast<std::uint32_t>(3 + params.size());
  m_records.push_back(static_cast<std::uint16_t>(size & 0xFFFF));
  m_records.push_back(static_cast<std::uint16_t>(size >> 16));
  m_records.push_back(function);
  m_records.insert(m_records.end(), params.begin(), params.end());
  m_maxRecord = std::max(m_maxRecord, size);
}

int WmfSurface::FinestGrid(const Rect& window) {
  const int extent = std::max({std::abs(window.left), std::abs(window.right), std::abs(window.top),
                               std::abs(window.bottom)}) +
                     kMargin;
  return std::clamp(32767 / extent, 1, 4);
}

int WmfSurface::FreeIndex() {
  auto it = std::find(m_used.begin(), m_used.end(), false);
  const int index = static_cast<int>(it - m_used.begin());
  if (it == m_used.end()) m_used.push_back(true);
  else *it = true;
  return index;
}

void WmfSurface::DeleteObject(int index) {
  Record(META_DELETEOBJECT, {W(index)});
  m_used[index] = false;
}

void WmfSurface::Replace(Slot kind, std::uint16_t function,
                         const std::vector<std::uint16_t>& params) {
  const int index = FreeIndex();  // a creation record takes the lowest free index
  Record(function, params);
  Record(META_SELECTOBJECT, {W(index)});
  const int old = m_selected[kind];
  m_selected[kind] = index;
  if (old < 0) return;
  // A saved state may still refer to the old object: it goes when the clip does.
  if (m_clipped) m_pending.push_back(old);
  else DeleteObject(old);
}

std::vector<std::uint16_t> WmfSurface::PenParams(const Pen& pen) const {
  // Style, width as a point (x, y), colour. A dotted pen stays one unit wide: wider ones
  // are drawn solid.
  const int width = pen.style == PenStyle::Dot ? 1 : U(std::max(1, pen.width));
  return {static_cast<std::uint16_t>(pen.style), W(width), 0, Lo(pen.color), Hi(pen.color)};
}

std::vector<std::uint16_t> WmfSurface::BrushParams(const Brush& brush) const {
  // Style, colour, hatch.
  return {BS_SOLID, Lo(brush.color), Hi(brush.color), 0};
}

std::vector<std::uint16_t> WmfSurface::FontParams(const Font& font) const {
  const int tenths = font.pointSize > 0 ? font.pointSize : kDefaultPointSize;
  const int height = -U(std::max(1, (tenths * m_dpi + 360) / 720));  // character height
  // Height, width, escapement, orientation, weight (normal), then the bytes italic,
  // underline, strike-out, charset (ANSI), out precision, clip precision, quality and
  // pitch and family, then the face name ended by a NUL (at most 32 bytes).
  std::vector<std::uint16_t> p = {W(height), 0, W(font.angle), W(font.angle), 400, 0, 0, 0, 0};
  std::string face = font.face.empty() ? kDefaultFace : font.face;
  face.resize(std::min<std::size_t>(face.size(), 31));
  face.push_back('\0');
  AppendBytes(p, face);
  return p;
}

Pen WmfSurface::SelectPen(const Pen& pen) {
  Pen previous = m_pen;
  if (!(pen == m_pen)) {
    m_pen = pen;
    Replace(PEN, META_CREATEPENINDIRECT, PenParams(pen));
  }
  return previous;
}

Brush WmfSurface::SelectBrush(const Brush& brush) {
  Brush previous = m_brush;
  if (!(brush == m_brush)) {
    m_brush = brush;
    Replace(BRUSH, META_CREATEBRUSHINDIRECT, BrushParams(brush));
  }
  return previous;
}

Font WmfSurface::SelectFont(const Font& font) {
  m_attribute.SelectFont(font);  // so that the metrics are of this font
  Font previous = m_font;
  if (!(font == m_font) || m_selected[FONT] < 0) {
    m_font = font;
    Replace(FONT, META_CREATEFONTINDIRECT, FontParams(font));
  }
  return previous;
}

DBOX WmfSurface::DrawableBox() const {
  if (m_clipped) return {double(m_clip.left), double(m_clip.top), double(m_clip.right),
                         double(m_clip.bottom)};
  const double margin = kMargin * m_grid;
  return {m_window.left - margin, m_window.top - margin, m_window.right + margin,
          m_window.bottom + margin};
}

void WmfSurface::Rescale() {
  if (m_grid == 1) return;
  Replace(PEN, META_CREATEPENINDIRECT, PenParams(m_pen));
  if (m_selected[FONT] >= 0) Replace(FONT, META_CREATEFONTINDIRECT, FontParams(m_font));
}

void WmfSurface::BeginDevicePixels(const Rect& clip) {
  m_units = 1;
  Rescale();
  IntersectClipRect(clip);
}

void WmfSurface::EndDevicePixels() {
  if (m_units == m_grid) return;
  m_units = m_grid;
  Rescale();
}

void WmfSurface::MoveTo(int x, int y) {
  x = U(x);
  y = U(y);
  m_position = {x, y};
  const DBOX box = DrawableBox();
  if (x < box.left || x > box.right || y < box.top || y > box.bottom) return;
  Record(META_MOVETO, {W(y), W(x)});
  m_recorded = m_position;
  m_recordedKnown = true;
}

void WmfSurface::LineTo(int x, int y) {
  x = U(x);
  y = U(y);
  DPOINT a{double(m_position.x), double(m_position.y)}, b{double(x), double(y)};
  m_position = {x, y};
  if (!ClipSegment(a, b, DrawableBox())) return;
  const Point from{static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y))};
  const Point to{static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y))};
  if (!m_recordedKnown || !(from == m_recorded)) Record(META_MOVETO, {W(from.y), W(from.x)});
  Record(META_LINETO, {W(to.y), W(to.x)});
  m_recorded = to;
  m_recordedKnown = true;
}

void WmfSurface::SetPixel(int x, int y, Color color) {
  if (m_units != 1) {
    FillUnits(U(Rect{x, y, x + 1, y + 1}), color);
    return;
  }
  const DBOX box = DrawableBox();
  if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return;
  Record(META_SETPIXEL, {Lo(color), Hi(color), W(y), W(x)});
}

void WmfSurface::FillPixels(const Rect& rect, Color color) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  FillUnits(U(rect), color);
}

void WmfSurface::FillUnits(const Rect& box, Color color) {
  const DBOX drawable = DrawableBox();
  const Rect cut{std::max(box.left, static_cast<int>(drawable.left)),
                 std::max(box.top, static_cast<int>(drawable.top)),
                 std::min(box.right, static_cast<int>(drawable.right)),
                 std::min(box.bottom, static_cast<int>(drawable.bottom))};
  if (cut.right <= cut.left || cut.bottom <= cut.top) return;
  // A rectangle drawn without an outline is a unit narrower and lower than its corners say.
  const int penIndex = FreeIndex();
  Record(META_CREATEPENINDIRECT, {static_cast<std::uint16_t>(PenStyle::None), 0, 0, 0, 0});
  const int brushIndex = FreeIndex();
  Record(META_CREATEBRUSHINDIRECT, BrushParams(Brush{color}));
  Record(META_SELECTOBJECT, {W(penIndex)});
  Record(META_SELECTOBJECT, {W(brushIndex)});
  Record(META_RECTANGLE, {W(cut.bottom + 1), W(cut.right + 1), W(cut.top), W(cut.left)});
  Record(META_SELECTOBJECT, {W(m_selected[PEN])});
  Record(META_SELECTOBJECT, {W(m_selected[BRUSH])});
  DeleteObject(penIndex);
  DeleteObject(brushIndex);
}

void WmfSurface::DottedLine(int x, int y, int length, bool vertical, Color color) {
  if (length <= 0) return;
  const Pen previous = SelectPen(Pen{PenStyle::Dot, 1, color});
  MoveTo(x, y);
  LineTo(vertical ? x : x + length, vertical ? y + length : y);
  SelectPen(previous);
}

void WmfSurface::Ellipse(int left, int top, int right, int bottom) {
  left = U(left);
  top = U(top);
  right = U(right);
  bottom = U(bottom);
  Record(META_ELLIPSE, {W(bottom), W(right), W(top), W(left)});
}

namespace {
// A record's text is in the font's character set, ANSI (Latin-1 here): UTF-8 characters
// beyond it become '?'.
std::string Latin1(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char b = utf8[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
    } else if ((b == 0xC2 || b == 0xC3) && i + 1 < utf8.size()) {
      out += static_cast<char>(((b & 0x03) << 6) | (utf8[i + 1] & 0x3F));
      i += 2;
    } else {
      out += '?';
      ++i;
      while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}
}  // namespace

void WmfSurface::TextOut(int x, int y, std::string_view utf8) {
  // Without a font of its own the text takes the surface's default one, as on screen.
  if (m_selected[FONT] < 0) Replace(FONT, META_CREATEFONTINDIRECT, FontParams(m_font));
  const std::string latin1 = Latin1(utf8);
  std::string_view text = std::string_view(latin1).substr(0, 0x7FFF);
  std::vector<std::uint16_t> p = {W(static_cast<int>(text.size()))};
  AppendBytes(p, text);
  p.push_back(W(U(y)));
  p.push_back(W(U(x)));
  Record(META_TEXTOUT, p);
}

void WmfSurface::IntersectClipRect(const Rect& layout) {
  const Rect r = U(layout);
  if (!m_clipped) {
    Record(META_SAVEDC, {});
    m_clipped = true;
    m_clip = r;
  } else {
    m_clip = {std::max(m_clip.left, r.left), std::max(m_clip.top, r.top),
              std::min(m_clip.right, r.right), std::min(m_clip.bottom, r.bottom)};
  }
  Record(META_INTERSECTCLIPRECT, {W(r.bottom), W(r.right), W(r.top), W(r.left)});
}

void WmfSurface::RemoveClip() {
  if (!m_clipped) return;
  Record(META_RESTOREDC, {W(-1)});
  m_clipped = false;
  // The restored state selects the objects of the save: select the current ones again.
  for (int index : m_selected)
    if (index >= 0) Record(META_SELECTOBJECT, {W(index)});
  for (int index : m_pending) DeleteObject(index);
  m_pending.clear();
}

void WmfSurface::DrawEllipseWith(const Pen& pen, const Brush& brush, const Rect& box) {
  // Temporary objects for one ellipse; the current pen and brush are selected again after.
  const int penIndex = FreeIndex();
  if (pen.style == PenStyle::None) Record(META_CREATEPENINDIRECT, {static_cast<std::uint16_t>(PenStyle::None), 0, 0, 0, 0});
  else Record(META_CREATEPENINDIRECT, PenParams(pen));
  const int brushIndex = FreeIndex();
  if (brush.color == 0xFFFFFFFF) Record(META_CREATEBRUSHINDIRECT, {BS_NULL, 0, 0, 0});
  else Record(META_CREATEBRUSHINDIRECT, BrushParams(brush));
  Record(META_SELECTOBJECT, {W(penIndex)});
  Record(META_SELECTOBJECT, {W(brushIndex)});
  Ellipse(box.left, box.top, box.right, box.bottom);
  Record(META_SELECTOBJECT, {W(m_selected[PEN])});
  Record(META_SELECTOBJECT, {W(m_selected[BRUSH])});
  DeleteObject(penIndex);
  DeleteObject(brushIndex);
}

void WmfSurface::FillRegion(const EllipticRegion& region, const Brush& brush) {
  DrawEllipseWith(Pen{PenStyle::None, 0, 0}, brush, region.box);
}

void WmfSurface::PaintRegion(const EllipticRegion& region) {
  DrawEllipseWith(Pen{PenStyle::None, 0, 0}, m_brush, region.box);
}

void WmfSurface::FrameRegion(const EllipticRegion& region, const Brush& brush, int width, int) {
  DrawEllipseWith(Pen{PenStyle::Solid, width, brush.color}, Brush{0xFFFFFFFF}, region.box);
}

std::vector<std::uint8_t> WmfSurface::Finish() {
  RemoveClip();
  std::vector<std::uint16_t> words = m_records;
  words.insert(words.end(), {3, 0, META_EOF});
  m_maxRecord = std::max<std::uint32_t>(m_maxRecord, 3);
  const std::uint32_t total = static_cast<std::uint32_t>(words.size()) + 9;
  // The header: type (in memory), its size in words, version 3.0, the total size in words,
  // the object table's size, the largest record in words, and no parameters.
  const std::uint16_t header[9] = {1,
                                   9,
                                   0x0300,
                                   static_cast<std::uint16_t>(total & 0xFFFF),
                                   static_cast<std::uint16_t>(total >> 16),
                                   static_cast<std::uint16_t>(m_used.size()),
                                   static_cast<std::uint16_t>(m_maxRecord & 0xFFFF),
                                   static_cast<std::uint16_t>(m_maxRecord >> 16),
                                   0};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * total);
  auto put = [&bytes](std::uint16_t w) {
    bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
  };
  for (std::uint16_t w : header) put(w);
  for (std::uint16_t w : words) put(w);
  return bytes;
}

}  // namespace torven
