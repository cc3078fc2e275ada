// A Surface that records standard Windows metafile records in memory: pens, brushes and
// fonts as objects, lines, pixels, ellipses, text and the clip rectangle. Text metrics
// and font availability come from an attribute surface (the screen's).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "plot/Clip.h"
#include "plot/Surface.h"

namespace torven {

class WmfSurface : public Surface {
 public:
  // window: the picture's layout window; dpi: the attribute surface's resolution, which
  // gives point sizes their heights; unitsPerPixel: the metafile's units in a layout pixel
  // (the window is recorded first, in those units), so that datasets drawn in device
  // pixels keep their shape when the picture is scaled up.
  WmfSurface(Surface& attribute, const Rect& window, int dpi, int unitsPerPixel = 1);
  // The finest grid, up to 4 units a layout pixel, whose coordinates of the window (and a
  // margin around it) fit the 16 bits a record holds.
  static int FinestGrid(const Rect& window);
  int UnitsPerPixel() const { return m_grid; }

  Pen SelectPen(const Pen& pen) override;
  Brush SelectBrush(const Brush& brush) override;
  Font SelectFont(const Font& font) override;
  bool CanCreateFont(const Font& font) override { return m_attribute.CanCreateFont(font); }
  TextMetrics GetTextMetrics() override { return m_attribute.GetTextMetrics(); }
  int DeviceWidth() override { return m_attribute.DeviceWidth(); }
  double PixelScale() override { return m_grid; }
  void BeginDevicePixels(const Rect& clip) override;
  void EndDevicePixels() override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  // A pixel of the layout is a filled square of the grid's units; a device pixel is one.
  void SetPixel(int x, int y, Color color) override;
  void FillPixels(const Rect& rect, Color color) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void TextOut(int x, int y, std::string_view text) override;
  int TextWidth(std::string_view text) override { return m_attribute.TextWidth(text); }
  // Records keep one line of text in one font: scripts become the nearest plain text.
  bool RaisesText() override { return false; }
  // A line with a dotted pen of the colour.
  void DottedLine(int x, int y, int length, bool vertical, Color color) override;
  void IntersectClipRect(const Rect& rect) override;
  void RemoveClip() override;
  // Regions are drawn as the ellipses they stand for.
  void FillRegion(const EllipticRegion& region, const Brush& brush) override;
  void PaintRegion(const EllipticRegion& region) override;
  void FrameRegion(const EllipticRegion& region, const Brush& brush, int width,
                   int height) override;

  // Ends the recording: the metafile header, the records and the end record.
  std::vector<std::uint8_t> Finish();

 private:
  enum Slot { PEN, BRUSH, FONT };
  // One record: its function number and parameter words.
  void Record(std::uint16_t function, const std::vector<std::uint16_t>& params);
  // A new object from its creation record, selected in place of the kind's previous one.
  void Replace(Slot kind, std::uint16_t function, const std::vector<std::uint16_t>& params);
  int FreeIndex();
  void DeleteObject(int index);
  std::vector<std::uint16_t> PenParams(const Pen& pen) const;
  std::vector<std::uint16_t> BrushParams(const Brush& brush) const;
  std::vector<std::uint16_t> FontParams(const Font& font) const;
  void DrawEllipseWith(const Pen& pen, const Brush& brush, const Rect& box);
  // A rectangle in metafile units filled with a colour, without an outline.
  void FillUnits(const Rect& box, Color color);
  // A coordinate or size of the caller in metafile units.
  int U(int value) const { return value * m_units; }
  Rect U(const Rect& r) const { return {U(r.left), U(r.top), U(r.right), U(r.bottom)}; }
  // The selected pen and font made again in the current units.
  void Rescale();
  // What lines and pixels are cut to: the clip rectangle while there is one, else the
  // picture with a small margin; so no coordinate leaves the 16 bits a record holds.
  DBOX DrawableBox() const;

  Surface& m_attribute;
  int m_dpi;
  int m_grid;   // metafile units in a layout pixel
  int m_units;  // in a unit of the caller: m_grid, or 1 in device pixels
  std::vector<std::uint16_t> m_records;  // every record after the header
  std::uint32_t m_maxRecord = 0;         // in words
  std::vector<bool> m_used;              // the object table
  int m_selected[3] = {-1, -1, -1};      // object index of the selected pen, brush, font
  std::vector<int> m_pending;            // replaced while clipped: deleted after the clip
  bool m_clipped = false;
  Rect m_window;        // in metafile units, as every Rect and Point below
  Rect m_clip;          // while m_clipped
  Point m_position;     // where the engine's current position is
  Point m_recorded;     // where the recorded one is
  bool m_recordedKnown = false;
  Pen m_pen;
  Brush m_brush;
  Font m_font;
};

}  // namespace torven
