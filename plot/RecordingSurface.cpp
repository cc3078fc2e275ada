// A surface that records every call as a line of text, for tests.
#include "plot/RecordingSurface.h"

#include <cstdio>

namespace torven {

// Turns each selection and drawing call into its name followed by its arguments, separated by
// spaces, and appends it to one log in call order; no pixels are produced. Selecting a pen, brush
// or font also stores it and returns the one before, so drawing code can restore it, and that
// restoring call is logged too. Font and metrics queries answer from fixed members and leave no
// line. Colours are written as RRGGBB, so red 255, green 128, blue 0 gives FF8000.
std::string ColorText(Color color) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", RedOf(color), GreenOf(color), BlueOf(color));
  return text;
}

namespace {
std::string Numbers(const char* name, std::initializer_list<int> values) {
  std::string s = name;
  // The space goes before each number, so an empty name yields text that can be appended directly:
  // {3, 4} gives " 3 4".
  for (int v : values) s += " " + std::to_string(v);
  return s;
}
std::string RegionText(const EllipticRegion& r) {
  return Numbers("", {r.box.left, r.box.top, r.box.right, r.box.bottom});
}
}  // namespace

Pen RecordingSurface::SelectPen(const Pen& pen) {
  Record(Numbers("SelectPen", {static_cast<int>(pen.style), pen.width}) + " " + ColorText(pen.color));
  Pen previous = m_pen;
  m_pen = pen;
  return previous;
}

Brush RecordingSurface::SelectBrush(const Brush& brush) {
  Record("SelectBrush " + ColorText(brush.color));
  Brush previous = m_brush;
  m_brush = brush;
  return previous;
}

Font RecordingSurface::SelectFont(const Font& font) {
  // The angle is written only when it is not zero, so a level font's line ends with its face.
  Record(Numbers("SelectFont", {font.pointSize}) + " " + font.face +
         (font.angle ? " angle " + std::to_string(font.angle) : ""));
  Font previous = m_font;
  m_font = font;
  return previous;
}

bool RecordingSurface::CanCreateFont(const Font& font) { return font.face != m_refusedFace; }
// The selected font has no influence here: a smaller script font measures the same as the line's.
TextMetrics RecordingSurface::GetTextMetrics() { return m_metrics; }
void RecordingSurface::MoveTo(int x, int y) { Record(Numbers("MoveTo", {x, y})); }
void RecordingSurface::LineTo(int x, int y) { Record(Numbers("LineTo", {x, y})); }

void RecordingSurface::SetPixel(int x, int y, Color color) {
  Record(Numbers("SetPixel", {x, y}) + " " + ColorText(color));
}

void RecordingSurface::Ellipse(int left, int top, int right, int bottom) {
  Record(Numbers("Ellipse", {left, top, right, bottom}));
}

void RecordingSurface::TextOut(int x, int y, std::string_view text) {
  Record(Numbers("TextOut", {x, y}) + " " + std::string(text));
}

void RecordingSurface::IntersectClipRect(const Rect& r) {
  Record(Numbers("IntersectClipRect", {r.left, r.top, r.right, r.bottom}));
}

void RecordingSurface::RemoveClip() { Record("RemoveClip"); }

void RecordingSurface::FillRegion(const EllipticRegion& region, const Brush& brush) {
  Record("FillRegion" + RegionText(region) + " " + ColorText(brush.color));
}

void RecordingSurface::PaintRegion(const EllipticRegion& region) {
  Record("PaintRegion" + RegionText(region));
}

void RecordingSurface::FrameRegion(const EllipticRegion& region, const Brush& brush, int width,
                                   int height) {
  // The order is box, colour, then width and height.
  Record("FrameRegion" + RegionText(region) + " " + ColorText(brush.color) +
         Numbers("", {width, height}));
}

std::vector<std::string> RecordingSurface::Calls(const std::string& prefix) const {
  std::vector<std::string> found;
  // A call shorter than the prefix does not match, and an empty prefix returns every call.
  for (const std::string& c : m_calls)
    if (c.compare(0, prefix.size(), prefix) == 0) found.push_back(c);
  return found;
}

}  // namespace torven
