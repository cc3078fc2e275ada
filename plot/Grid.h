// Grids: the background of a plot. Cartesian: frame, tick marks, grid lines, axes and tick
// labels; polar: concentric circles and radial lines.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plot/Decorations.h"
#include "plot/RoundedTicks.h"
#include "plot/TimeTicks.h"

namespace torven {

// The message shown when the label font cannot be made; drawing goes on without it.
constexpr const char* FONT_NOT_AVAILABLE = "Font not available!";

// What the user sets of a grid: lines on or off, and the tick counts.
struct GridSettings {
  bool lines = true;
  int xTicks = 0;
  int yTicks = 0;
};

// The grid's label font selected on a surface while this lives (when it can be made; else
// the surface's current font stays), the previous one selected back after.
class LabelFont {
 public:
  LabelFont(Surface& surface, const Font& font);
  ~LabelFont();
  LabelFont(const LabelFont&) = delete;
  LabelFont& operator=(const LabelFont&) = delete;
  bool Made() const { return m_made; }

 private:
  Surface& m_surface;
  bool m_made;
  Font m_previous;
};

class Grid : public PlotObject {
 public:
  Grid();
  // Draws the tick labels at the ticks the frame placed in the context; false when the
  // label font could not be made (the labels are then drawn in the surface's current font).
  virtual bool DrawLabels(Surface& surface, DrawContext& context) = 0;
  virtual bool IsPolar() const { return false; }

  // Counts of zero or less change nothing; others replace the frame (default attributes).
  void SetTicks(int nx, int ny);
  void GetTicks(int& nx, int& ny) const;
  bool HasLines() const { return m_lines != nullptr; }
  void SetLines(bool on);
  GridSettings Settings() const;
  // Lines as given; the counts as SetTicks takes them.
  void Apply(const GridSettings& settings);

  std::unique_ptr<GridFrame> m_frame;
  std::unique_ptr<GridLines> m_lines;
  std::unique_ptr<Axes> m_axes;
  int m_fontSize = 100;  // tenths of a point
  std::string m_fontFace = "Courier New";
  Font LabelFontDescription() const { return Font{m_fontSize, m_fontFace}; }
};

class CartesianGrid : public Grid {
 public:
  void Draw(Surface& surface, DrawContext& context) override;
  bool DrawLabels(Surface& surface, DrawContext& context) override;
};

// A Cartesian grid with ticks at round values (1, 2, 5 × 10^n) instead of equal divisions
// of the view, about as many as the tick counts ask, labelled with the fewest digits.
class RoundedGrid : public CartesianGrid {
 public:
  void Draw(Surface& surface, DrawContext& context) override;
  bool DrawLabels(Surface& surface, DrawContext& context) override;

 private:
  // The ticks of the last Draw and their device positions (x across, y down); on a time
  // axis x's are times.
  RoundedTicks m_x, m_y;
  TimeTicks m_time;
  std::optional<TimeScale> m_timeScale;
  std::vector<int> m_xPos, m_yPos;
};

class PolarGrid : public Grid {
 public:
  PolarGrid();
  void Draw(Surface& surface, DrawContext& context) override;
  bool DrawLabels(Surface&, DrawContext&) override { return true; }  // a polar view has none
  bool IsPolar() const override { return true; }
};

}  // namespace torven
