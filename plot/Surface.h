// The drawing surface the plot engine draws on: device coordinates (x right, y down), pens,
// brushes, fonts, lines, pixels, ellipses, text, clipping and elliptic regions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torven {

using Color = std::uint32_t;  // 0x00BBGGRR
constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Color c) { return c & 0xFF; }
constexpr int GreenOf(Color c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(Color c) { return (c >> 16) & 0xFF; }

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Rect&) const = default;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Left and top edges inside, right and bottom edges outside.
inline bool InRect(const Rect& r, Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The values are the metafile's own pen styles, so that its encoder writes them as they are.
enum class PenStyle : std::uint16_t { Solid = 0, Dot = 2, None = 5 };

struct Pen {
  PenStyle style = PenStyle::Solid;
  int width = 1;
  Color color = 0;
  bool operator==(const Pen&) const = default;
};

struct Brush {
  Color color = Rgb(255, 255, 255);
  bool operator==(const Brush&) const = default;
};

// A font by size in tenths of a point and face name; the default (0, "") is the surface's
// own font. A text in a font with an angle (tenths of a degree, counter-clockwise) turns
// about its top-left corner: at 900 it reads upwards and its top faces left.
struct Font {
  int pointSize = 0;
  std::string face;
  int angle = 0;
  bool operator==(const Font&) const = default;
};

struct TextMetrics {
  int height = 0;
  int averageCharWidth = 0;
};

// An elliptic region by its bounding box (right and bottom edges excluded).
struct EllipticRegion {
  Rect box;
  bool Contains(Point p) const;
};

class Surface {
 public:
  virtual ~Surface() = default;

  // Each Select returns the object it replaces; a drawer selects that back when done.
  virtual Pen SelectPen(const Pen& pen) = 0;
  virtual Brush SelectBrush(const Brush& brush) = 0;
  virtual Font SelectFont(const Font& font) = 0;
  // Whether a font of that size and face can be made for this surface.
  virtual bool CanCreateFont(const Font& font) = 0;
  // Of the selected font.
  virtual TextMetrics GetTextMetrics() = 0;
  // The surface's width in pixels (HORZRES).
  virtual int DeviceWidth() = 0;

  // How many device pixels one layout pixel spans: 1 on a screen, dpi / 96 on an image of a
  // higher resolution, a fine grid on vector output. The plot is laid out in layout pixels;
  // datasets are drawn in device pixels, so that a line through many points keeps its shape
  // at any resolution.
  virtual double PixelScale() { return 1; }
  // Until EndDevicePixels, coordinates are device pixels (layout pixels × PixelScale) and
  // drawing is clipped to clip, in device pixels. Only called when PixelScale is not 1.
  virtual void BeginDevicePixels(const Rect& clip) { IntersectClipRect(clip); }
  virtual void EndDevicePixels() {}

  // A line with the selected pen up to, not including, its end point; the current position
  // moves there and survives between calls.
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void SetPixel(int x, int y, Color color) = 0;
  // SetPixel on every pixel of the rectangle (right and bottom edges excluded), column by
  // column; a surface may do it faster with the same result.
  virtual void FillPixels(const Rect& rect, Color color) {
    for (int x = rect.left; x < rect.right; ++x)
      for (int y = rect.top; y < rect.bottom; ++y) SetPixel(x, y, color);
  }
  // Outline with the selected pen, inside filled with the selected brush; corners in either
  // order, right and bottom edges excluded.
  virtual void Ellipse(int left, int top, int right, int bottom) = 0;
  // The text's top-left corner at (x, y), in the selected font.
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  // Whether text can be drawn raised and lowered in smaller fonts (superscripts); a surface
  // that cannot is given one line of the nearest plain text.
  virtual bool RaisesText() { return true; }
  // The width of text in the selected font, in pixels.
  virtual int TextWidth(std::string_view text) {
    return static_cast<int>(text.size()) * GetTextMetrics().averageCharWidth;
  }
  // A dotted grid line of length pixels from (x, y) to the right or downward: the pixels
  // whose coordinate along the line is odd, so that the pattern does not depend on where
  // the line starts. Vector surfaces draw it as one dotted line.
  virtual void DottedLine(int x, int y, int length, bool vertical, Color color) {
    for (int i = 0; i < length; ++i) {
      const int along = vertical ? y + i : x + i;
      if (along % 2 == 0) continue;
      if (vertical) SetPixel(x, along, color);
      else SetPixel(along, y, color);
    }
  }

  virtual void IntersectClipRect(const Rect& rect) = 0;
  virtual void RemoveClip() = 0;

  virtual void FillRegion(const EllipticRegion& region, const Brush& brush) = 0;
  virtual void PaintRegion(const EllipticRegion& region) = 0;  // with the selected brush
  virtual void FrameRegion(const EllipticRegion& region, const Brush& brush, int width,
                           int height) = 0;
};

}  // namespace torven
