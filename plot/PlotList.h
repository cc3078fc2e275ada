// Plotted datasets: items that draw a dataset of the workspace with a colour and a symbol,
// and the list of them with the active item, the second selection and selector circles.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "data/Dataset.h"
#include "plot/PlotObject.h"

namespace torven {

constexpr int SYMBOL_LINE = 0;
constexpr int SYMBOL_POINT = 2;
constexpr int SYMBOL_LINE_POINT = 4;
constexpr int SYMBOL_STICK = 5;

// The letters workspace files give the symbols: 'l' line, 'p' point, '+' line and points,
// 'S' stick; any other letter is a line, as is any other symbol.
int SymbolOfLetter(char letter);
char LetterOfSymbol(int symbol);

extern const Color g_plotColors[32];

// The selector circles sit in a row at the top left of the client area, this many pixels
// across and high.
constexpr int kSelectorHeight = 15;

class PlotItem : public PlotObject {
 public:
  explicit PlotItem(Dataset* dataset) : m_dataset(dataset) {}
  Dataset* m_dataset;  // not owned
  int m_symbol = SYMBOL_LINE;
  int m_panel = 0;           // which of the stacked panels shows it, from the top
  bool m_rightAxis = false;  // measured on the panel's right y axis
  int AxisSlot() const { return 2 * m_panel + (m_rightAxis ? 1 : 0); }
};

class DatasetPlot : public PlotItem {
 public:
  explicit DatasetPlot(Dataset* dataset) : PlotItem(dataset) {}
  // Whether a line through many more points than pixel columns draws each column's run as
  // one span (the same pixels, far fewer calls); off: every point is visited.
  bool m_columnSpans = true;
  void Draw(Surface& surface, DrawContext& context) override;
  int m_markerDivisor = 200;
  int m_markerSize = 0;  // in layout pixels; 0: the device's width over m_markerDivisor
  bool m_errorBars = true;  // the dataset's error bars drawn, when it has them

 private:
  // The points that take part in drawing the view: first … last; false when none.
  bool VisibleRange(const CartesianTransform& view, int& first, int& last) const;
  // Half the side of a marker square, in the context's pixels: m_markerSize or the device's
  // width (in layout pixels) over m_markerDivisor, made odd.
  int MarkerHalf(Surface& surface, double pixelScale) const;
  void DrawPoints(Surface& surface, const DrawContext& context);
  // Each point's error bars, with caps as wide as a marker, in the item's pen.
  void DrawErrorBars(Surface& surface, const DrawContext& context, int reach);
  // A dataset whose points are elsewhere: the points its source makes for the view, drawn as
  // points held here are.
  void DrawRemote(Surface& surface, DrawContext& context, RemoteSource& remote);
  // reach: how far outside the view's rectangle a pixel of a line can still show.
  void DrawLines(Surface& surface, const CartesianTransform& view, int reach);
  void DrawSticks(Surface& surface, const CartesianTransform& view, int reach);
};

class PlotList {
 public:
  // Gives the item its colour, appends it with the next selector circle, makes it active
  // (and the second selection too when the list was empty). Takes ownership.
  void Add(std::unique_ptr<DatasetPlot> item);
  // Takes the item out and hands it back; the circles after it move left.
  std::unique_ptr<DatasetPlot> Remove(const DatasetPlot* item);
  DatasetPlot* HitTest(int x, int y) const;
  bool SetActive(DatasetPlot* item);
  bool SetSecond(DatasetPlot* item);
  DatasetPlot* FindByDataset(const Dataset* dataset) const;
  Color NextColor() const;
  void PaintSelectors(Surface& surface) const;
  void DrawAll(Surface& surface, DrawContext& context) const;
  // The items measured on one axis slot (PlotItem::AxisSlot).
  void DrawSlot(Surface& surface, DrawContext& context, int slot) const;
  // xmin, xmax, ymin, ymax over the items of one axis slot; nothing when it has none.
  std::optional<std::array<float, 4>> SlotExtrema(int slot) const;
  // xmin, xmax, ymin, ymax over every item's dataset; [-1, 1, -1, 1] for an empty list.
  std::array<float, 4> Extrema() const;
  // The smallest positive x and y of the plotted points (NaN for none), of one axis slot's
  // items when slot is given: where a log axis starts.
  std::array<float, 2> PositiveMinima(int slot = -1) const;

  DatasetPlot* Active() const { return m_active; }
  DatasetPlot* Second() const { return m_second; }
  int Count() const { return static_cast<int>(m_nodes.size()); }
  DatasetPlot* At(int i) const { return m_nodes.at(i).item.get(); }
  const EllipticRegion& RegionAt(int i) const { return m_nodes.at(i).region; }

 private:
  struct Node {
    std::unique_ptr<DatasetPlot> item;
    EllipticRegion region;
  };
  int IndexOf(const DatasetPlot* item) const;

  std::vector<Node> m_nodes;  // in list order
  DatasetPlot* m_active = nullptr;
  DatasetPlot* m_second = nullptr;
};

}  // namespace torven
