// A surface that records every call as a line of text, for tests: metrics are fixed values.
#pragma once

#include <string>
#include <vector>

#include "plot/Surface.h"

namespace torven {

class RecordingSurface : public Surface {
 public:
  // The default font's metrics, those of any font made, and the device width.
  RecordingSurface(TextMetrics metrics = {16, 7}, int deviceWidth = 1024)
      : m_metrics(metrics), m_deviceWidth(deviceWidth) {}

  Pen SelectPen(const Pen& pen) override;
  Brush SelectBrush(const Brush& brush) override;
  Font SelectFont(const Font& font) override;
  bool CanCreateFont(const Font& font) override;
  TextMetrics GetTextMetrics() override;
  int DeviceWidth() override { return m_deviceWidth; }
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetPixel(int x, int y, Color color) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void TextOut(int x, int y, std::string_view text) override;
  void IntersectClipRect(const Rect& rect) override;
  void RemoveClip() override;
  void FillRegion(const EllipticRegion& region, const Brush& brush) override;
  void PaintRegion(const EllipticRegion& region) override;
  void FrameRegion(const EllipticRegion& region, const Brush& brush, int width,
                   int height) override;

  // Every call, one a line: "MoveTo 100 50", "SelectPen 2 1 000000", "TextOut 85 438 -1.000".
  const std::vector<std::string>& Calls() const { return m_calls; }
  // The calls whose text starts with prefix.
  std::vector<std::string> Calls(const std::string& prefix) const;
  void Clear() { m_calls.clear(); }
  // Fonts with this face cannot be made.
  void RefuseFont(const std::string& face) { m_refusedFace = face; }

 private:
  void Record(std::string call) { m_calls.push_back(std::move(call)); }

  TextMetrics m_metrics;
  int m_deviceWidth;
  Pen m_pen;
  Brush m_brush;
  Font m_font;
  std::string m_refusedFace;
  std::vector<std::string> m_calls;
};

// "RRGGBB" in hexadecimal.
std::string ColorText(Color color);

}  // namespace torven
