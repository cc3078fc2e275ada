// Plotted items, the list's colours, selections and circles, and the plot state's views.
#include "plot/PlotState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plot/RecordingSurface.h"

using namespace torven;

namespace {

std::unique_ptr<Dataset> Data(std::vector<float> xy) {
  auto d = std::make_unique<RealDataset>(static_cast<int>(xy.size() / 2), "D", "");
  std::copy(xy.begin(), xy.end(), d->GetPoints());
  d->ComputeExtrema();
  return d;
}

// A dataset whose extrema are the given window.
std::unique_ptr<Dataset> Spanning(std::array<float, 4> w) { return Data({w[0], w[2], w[1], w[3]}); }

}  // namespace

TEST(PlotList, ColoursInOrderAndAfterARemoval) {
  PlotList list;
  auto d = Data({0, 0});
  const Color expected[] = {Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 255, 128), Rgb(128, 0, 255),
                            Rgb(128, 255, 0), Rgb(0, 0, 0), Rgb(0, 0, 255), Rgb(0, 0, 255)};
  for (Color c : expected) {
    list.Add(std::make_unique<DatasetPlot>(d.get()));
    EXPECT_EQ(list.Active()->m_color, c) << list.Count();
  }
  list.Remove(list.At(1));  // the red one
  list.Add(std::make_unique<DatasetPlot>(d.get()));
  EXPECT_EQ(list.Active()->m_color, Rgb(255, 0, 0));
}

TEST(PlotList, SelectionsAndPackedCircles) {
  PlotList list;
  auto d = Data({0, 0});
  list.Add(std::make_unique<DatasetPlot>(d.get()));
  DatasetPlot* a = list.At(0);
  EXPECT_EQ(list.Active(), a);
  EXPECT_EQ(list.Second(), a);
  EXPECT_EQ(list.RegionAt(0).box, (Rect{0, 0, 15, 15}));
  list.Add(std::make_unique<DatasetPlot>(d.get()));
  list.Add(std::make_unique<DatasetPlot>(d.get()));
  DatasetPlot *b = list.At(1), *c = list.At(2);
  EXPECT_EQ(list.RegionAt(1).box, (Rect{15, 0, 30, 15}));
  EXPECT_EQ(list.Active(), c);
  EXPECT_EQ(list.Second(), a);
  EXPECT_EQ(list.HitTest(20, 7), b);
  EXPECT_EQ(list.HitTest(7, 7), a);
  EXPECT_EQ(list.HitTest(1, 1), nullptr);  // outside the circle, inside its box
  EXPECT_EQ(list.HitTest(50, 7), nullptr);
  list.SetActive(a);
  list.Remove(a);
  EXPECT_EQ(list.Active(), b);  // no previous item: the next one
  EXPECT_EQ(list.Second(), b);
  EXPECT_EQ(list.RegionAt(0).box, (Rect{0, 0, 15, 15}));
  EXPECT_EQ(list.RegionAt(1).box, (Rect{15, 0, 30, 15}));
  DatasetPlot stranger(d.get());
  EXPECT_FALSE(list.SetActive(&stranger));
  EXPECT_EQ(list.Remove(&stranger), nullptr);
  EXPECT_EQ(list.Active(), b);

  RecordingSurface surface;
  list.SetSecond(c);
  list.Add(std::make_unique<DatasetPlot>(d.get()));
  list.SetActive(b);
  list.PaintSelectors(surface);
  auto regions = surface.Calls("PaintRegion");
  EXPECT_EQ(regions, (std::vector<std::string>{"PaintRegion 0 0 15 15"}));
  EXPECT_EQ(surface.Calls("FrameRegion").size(), 2u);
  EXPECT_EQ(surface.Calls("FrameRegion 15")[0].substr(surface.Calls("FrameRegion 15")[0].size() - 4), " 3 3");
  EXPECT_EQ(surface.Calls("FillRegion").size(), 3u);
}

TEST(PlotList, ExtremaOverEveryItem) {
  PlotList list;
  EXPECT_EQ(list.Extrema(), (std::array<float, 4>{-1, 1, -1, 1}));
  auto a = Spanning({0, 10, -1, 1}), b = Spanning({5, 20, -3, 0.5f});
  list.Add(std::make_unique<DatasetPlot>(a.get()));
  list.Add(std::make_unique<DatasetPlot>(b.get()));
  EXPECT_EQ(list.Extrema(), (std::array<float, 4>{0, 20, -3, 1}));
}

TEST(PlotState, NewStateAndHistory) {
  PlotState s;
  EXPECT_EQ(s.ViewCount(), 1);
  EXPECT_EQ(s.CurrentWindow(), (std::array<float, 4>{-1, 1, -1, 1}));
  EXPECT_FALSE(s.GetGrid().IsPolar());
  EXPECT_EQ(s.XReadoutFormat(), "%6.3f");
  EXPECT_EQ(s.YReadoutFormat(), "%6.3f");
  s.Back();
  EXPECT_EQ(s.CurrentIndex(), 0);
  s.Forward();
  EXPECT_EQ(s.CurrentIndex(), 0);

  s.PushView(VIEW_CARTESIAN, {0, 1, 0, 1});   // B
  s.PushView(VIEW_CARTESIAN, {0, 2, 0, 2});   // C
  EXPECT_EQ(s.CurrentView(), s.ViewAt(2));
  s.Back();
  EXPECT_EQ(s.CurrentIndex(), 1);
  s.Back();
  EXPECT_EQ(s.CurrentIndex(), 0);
  s.Back();
  EXPECT_EQ(s.CurrentIndex(), 2);
  s.Forward();
  EXPECT_EQ(s.CurrentIndex(), 0);
  s.Forward();                                // to B
  s.PushView(VIEW_CARTESIAN, {0, 3, 0, 3});   // D after C, not after B
  EXPECT_EQ(s.ViewCount(), 4);
  EXPECT_EQ(s.CurrentIndex(), 3);
  s.RemoveCurrentView();
  EXPECT_EQ(s.ViewCount(), 3);
  EXPECT_EQ(s.CurrentIndex(), 2);
  s.GoHome();
  s.RemoveCurrentView();  // at home: nothing
  EXPECT_EQ(s.ViewCount(), 3);
}

TEST(PlotState, FitHomeSwitchesAndTheGridFollowsTheView) {
  PlotState s;
  auto a = Spanning({0, 10, -1, 1}), b = Spanning({5, 20, -3, 0.5f});
  s.AddPlot(a.get());
  s.AddPlot(b.get());
  s.PushView(VIEW_CARTESIAN, {2, 3, 0, 1});
  s.FitHome();
  EXPECT_EQ(s.ViewAt(0)->m_window, (std::array<float, 4>{0, 20, -3, 1}));
  EXPECT_EQ(s.CurrentWindow(), (std::array<float, 4>{2, 3, 0, 1}));  // a zoom stays

  PlotState p;
  p.PushView(VIEW_CARTESIAN, {0, 10, -5, 2});
  auto none = Spanning({0, 10, -5, 2});
  p.AddPlot(none.get());
  p.SwitchToPolar();
  EXPECT_EQ(p.CurrentWindow(), (std::array<float, 4>{-5, 5, -5, 5}));
  EXPECT_TRUE(p.GetGrid().IsPolar());
  p.GetGrid().SetTicks(3, 4);
  p.Back();  // a Cartesian view again: a Cartesian grid with default ticks
  EXPECT_FALSE(p.GetGrid().IsPolar());
  int nx, ny;
  p.GetGrid().GetTicks(nx, ny);
  EXPECT_EQ(nx, 10);
  p.GetGrid().SetTicks(4, 4);
  p.Back();  // still Cartesian: the settings stay
  p.GetGrid().GetTicks(nx, ny);
  EXPECT_EQ(nx, 4);

  PlotState q;
  auto q1 = Spanning({0, 10, -1, 3});
  q.AddPlot(q1.get());
  q.SwitchToPolar();
  EXPECT_EQ(q.CurrentWindow(), (std::array<float, 4>{-3, 3, -3, 3}));

  PlotState flat;  // every value equal: widened, never a zero extent
  auto one = Data({0, 0});
  flat.AddPlot(one.get());
  flat.FitHome();
  EXPECT_EQ(flat.ViewAt(0)->m_window, (std::array<float, 4>{-1, 1, -1, 1}));
  auto five = Data({5, -20});
  PlotState flat2;
  flat2.AddPlot(five.get());
  flat2.FitHome();
  EXPECT_EQ(flat2.ViewAt(0)->m_window, (std::array<float, 4>{4.5f, 5.5f, -22, -18}));
}

TEST(PlotState, SymbolsColoursAndRemovals) {
  PlotState s;
  auto d = Data({0, 0, 1, 1});
  s.AddPlotWithSymbol(d.get(), 'x');
  EXPECT_EQ(s.List().Active()->m_symbol, SYMBOL_LINE);
  struct { int from, to; } toggles[] = {{SYMBOL_LINE, SYMBOL_POINT}, {SYMBOL_POINT, SYMBOL_LINE},
                                        {SYMBOL_LINE_POINT, SYMBOL_LINE}, {SYMBOL_STICK, SYMBOL_LINE}};
  for (auto t : toggles) {
    s.SetActiveSymbol(t.from);
    s.ToggleActiveSymbol();
    EXPECT_EQ(s.List().Active()->m_symbol, t.to);
  }
  s.SetActiveColor(Rgb(1, 2, 3));
  EXPECT_EQ(s.List().Active()->m_color, Rgb(1, 2, 3));
  s.AddPlotWithSymbol(d.get(), 'S');
  EXPECT_EQ(s.List().Count(), 2);
  s.RemoveDataset(d.get());  // every item of it goes
  EXPECT_EQ(s.List().Count(), 0);
  EXPECT_EQ(s.ActiveDataset(), nullptr);
  s.DropActivePlot();
  s.ToggleActiveSymbol();
}

TEST(PlotState, AspectReadoutAndDrawing) {
  PlotState s;
  RecordingSurface surface({16, 7});
  s.SetAspect(2);
  s.Layout({0, 0, 640, 480}, &surface);
  EXPECT_EQ(s.CurrentView()->m_rect, (Rect{84, 171, 605, 432}));
  EXPECT_FLOAT_EQ(s.CurrentAspect(), 521.0f / 261.0f);
  s.SetAspect(0.5f);
  s.Layout({0, 0, 640, 480}, &surface);
  EXPECT_LT(s.CurrentAspect(), 2.0f);  // the top margin limit applies
  auto readout = s.TrackMouse(84, 32);
  EXPECT_EQ(readout.first, "-1.000");
  EXPECT_EQ(readout.second, " 1.000");

  auto d = Data({-0.5f, -0.5f, 0.5f, 0.5f});
  s.AddPlot(d.get());
  surface.Clear();
  EXPECT_TRUE(s.Draw(surface));
  const auto& calls = surface.Calls();
  auto clip = std::find(calls.begin(), calls.end(), "IntersectClipRect 84 32 605 432");
  ASSERT_NE(clip, calls.end());
  EXPECT_EQ(calls.back(), "RemoveClip");
  EXPECT_LT(std::find(calls.begin(), calls.end(), "SelectFont 100 Courier New"), clip);

  s.Layout({0, 0, 10, 10}, &surface);  // no room: nothing drawn
  surface.Clear();
  s.Draw(surface);
  EXPECT_TRUE(surface.Calls().empty());
}

TEST(PlotState, ItemsDrawMarkersLinesAndSticks) {
  PlotState s;
  std::vector<float> xy;
  for (int i = 0; i < 10; ++i) xy.push_back(i), xy.push_back(i);
  auto d = Data(xy);
  s.PushView(VIEW_CARTESIAN, {2.4f, 6.6f, -1, 10});
  s.CurrentView()->m_rect = {0, 0, 420, 110};
  DrawContext context(*s.CurrentView());
  s.AddPlotWithSymbol(d.get(), 'p');
  RecordingSurface surface({16, 7}, 1024);
  s.List().DrawAll(surface, context);
  // Points 3 to 6, 5 x 5 markers.
  EXPECT_EQ(surface.Calls("SetPixel").size(), 4u * 25);
  s.SetActiveSymbol(SYMBOL_LINE);
  surface.Clear();
  s.List().DrawAll(surface, context);
  Point p2 = s.CurrentView()->WorldToDevice(xy.data() + 4);
  EXPECT_EQ(surface.Calls("MoveTo")[0], "MoveTo " + std::to_string(p2.x) + " " + std::to_string(p2.y));
  Point p7 = s.CurrentView()->WorldToDevice(xy.data() + 14);
  EXPECT_EQ(surface.Calls("LineTo").back(), "LineTo " + std::to_string(p7.x) + " " + std::to_string(p7.y));

  for (int width : {1024, 800, 640, 4800, 100}) {
    RecordingSurface w({16, 7}, width);
    s.SetActiveSymbol(SYMBOL_POINT);
    s.List().DrawAll(w, context);
    int expected = width == 4800 ? 25 : width >= 800 ? 5 : 3;
    EXPECT_EQ(w.Calls("SetPixel").size(), 4u * expected * expected) << width;
  }

  auto flat = Data({0, 5, 1, 5, 2, 5});  // every point on one pixel
  PlotState f;
  f.PushView(VIEW_CARTESIAN, {0, 1000, 0, 10});
  f.CurrentView()->m_rect = {0, 0, 100, 100};
  DrawContext flatContext(*f.CurrentView());
  f.AddPlot(flat.get());
  RecordingSurface one;
  f.List().DrawAll(one, flatContext);
  EXPECT_EQ(one.Calls("LineTo").size(), 0u);
  EXPECT_EQ(one.Calls("MoveTo").size(), 1u);

  f.SetActiveSymbol(SYMBOL_STICK);
  one.Clear();
  f.List().DrawAll(one, flatContext);
  EXPECT_EQ(one.Calls("LineTo").size(), 3u);
}

namespace {
// The device points of the LineTo calls (and the MoveTo before each run) as drawn.
std::vector<std::pair<Point, Point>> Segments(const RecordingSurface& surface) {
  std::vector<std::pair<Point, Point>> segments;
  Point at{};
  for (const std::string& call : surface.Calls()) {
    Point p{};
    if (std::sscanf(call.c_str(), "MoveTo %d %d", &p.x, &p.y) == 2) at = p;
    if (std::sscanf(call.c_str(), "LineTo %d %d", &p.x, &p.y) == 2) {
      segments.push_back({at, p});
      at = p;
    }
  }
  return segments;
}

struct DrawnPlot {
  explicit DrawnPlot(std::vector<float> xy, std::array<float, 4> window, char symbol = 'l')
      : data(Data(std::move(xy))) {
    state.PushView(VIEW_CARTESIAN, window);
    state.CurrentView()->m_rect = {0, 0, 400, 300};
    state.AddPlotWithSymbol(data.get(), symbol);
    DrawContext context(*state.CurrentView());
    state.List().DrawAll(surface, context);
  }
  std::unique_ptr<Dataset> data;
  PlotState state;
  RecordingSurface surface;
};
}  // namespace

TEST(PlotState, CurvesWhoseXGoesBackAreDrawnWhole) {
  // A circle: its lower half runs back in x.
  std::vector<float> xy;
  for (int i = 0; i <= 64; ++i)
    xy.push_back(std::cos(i * 6.2831853f / 64)), xy.push_back(std::sin(i * 6.2831853f / 64));
  DrawnPlot circle(xy, {-1.5f, 1.5f, -1.5f, 1.5f});
  const auto segments = Segments(circle.surface);
  EXPECT_EQ(segments.size(), 64u);
  EXPECT_TRUE(std::any_of(segments.begin(), segments.end(),
                          [](const auto& s) { return s.second.y > 200; }));  // the lower half

  // Zoomed into the lower right: only the points of the return branch are there.
  DrawnPlot zoomed(xy, {0.5f, 1.1f, -1.1f, -0.5f});
  EXPECT_FALSE(Segments(zoomed.surface).empty());
}

TEST(PlotState, SegmentsToFarPointsKeepTheirSlope) {
  // y = x through a view a thousandth wide: the line must leave at the top-right corner.
  DrawnPlot far({0, 0, 1e6f, 1e6f}, {-0.0001f, 0.001f, -0.0001f, 0.001f});
  const auto segments = Segments(far.surface);
  ASSERT_EQ(segments.size(), 1u);
  const Point a = segments[0].first, b = segments[0].second;
  const DPOINT origin = far.state.CurrentView()->WorldToDeviceExact(std::array<float, 2>{0, 0}.data());
  EXPECT_NEAR(a.x, origin.x, 1);
  EXPECT_NEAR(a.y, origin.y, 1);
  // The line through the corner (400, 0), within a pixel at the rectangle's edge.
  const double slope = (b.y - a.y) / double(b.x - a.x);
  const double yAtRightEdge = a.y + slope * (400 - a.x);
  EXPECT_NEAR(yAtRightEdge, 0, 1.0);
  // Within the guard band, far from the 2^30 clamp.
  EXPECT_LT(b.x, 2000);
  EXPECT_GT(b.y, -2000);

  // A segment that crosses the view with both ends outside it is drawn too.
  DrawnPlot across({-10, -10, 10, 10}, {-1, 1, -1, 1});
  EXPECT_EQ(Segments(across.surface).size(), 1u);
}

TEST(PlotState, MissingValuesAreGaps) {
  const float nan = std::nanf("");
  DrawnPlot lines({0, 0, 1, 1, 2, nan, 3, 3, 4, 4, nan, 5, 6, 6}, {0, 6, 0, 6});
  const auto segments = Segments(lines.surface);
  ASSERT_EQ(segments.size(), 2u);  // 0-1 and 3-4; nothing to or from 2, 5 or 6
  const Point p3 = lines.state.CurrentView()->WorldToDevice(std::array<float, 2>{3, 3}.data());
  EXPECT_EQ(segments[1].first, p3);
  for (const auto& s : segments) EXPECT_GT(s.second.y, 0) << "a spike to the top edge";

  DrawnPlot points({0, 0, 1, nan, 2, 2}, {0, 6, 0, 6}, 'p');
  // Two markers of 5 × 5 pixels (1024 pixels wide), none for the missing value.
  EXPECT_EQ(points.surface.Calls("SetPixel").size(), 2u * 25);
}

TEST(PlotState, PolarViewsHaveEqualUnitsOnAWideRectangle) {
  PlotState s;
  s.SwitchToPolar();
  RecordingSurface surface;
  s.Layout({0, 0, 1600, 500}, &surface);
  const Rect r = s.CurrentView()->m_rect;
  ASSERT_GT(r.Width(), r.Height());
  const float east[2] = {0, 1}, north[2] = {1.5707964f, 1}, centre[2] = {0, 0};
  const DPOINT c = s.CurrentView()->WorldToDeviceExact(centre);
  const DPOINT e = s.CurrentView()->WorldToDeviceExact(east);
  const DPOINT n = s.CurrentView()->WorldToDeviceExact(north);
  EXPECT_NEAR(e.x - c.x, c.y - n.y, 0.01);
  // The requested window stays the view's, for the grid and the history.
  EXPECT_EQ(s.CurrentView()->RequestedWindow(), (std::array<float, 4>{-1, 1, -1, 1}));
}

TEST(PlotState, TwoPlotStatesDrawSideBySide) {
  // Laid out one after the other, then drawn in the other order: each draws its own view and
  // its own ticks, nothing of the other's.
  PlotState a, b;
  a.PushView(VIEW_CARTESIAN, {1, 2, 1, 2});  // no zero inside: no axes
  b.PushView(VIEW_CARTESIAN, {0, 100, 0, 100});
  a.GetGrid().SetTicks(3, 3);
  b.GetGrid().SetTicks(5, 5);
  RecordingSurface sa, sb;
  a.Layout({0, 0, 640, 480}, &sa);
  b.Layout({0, 0, 800, 600}, &sb);
  b.Draw(sb);
  a.Draw(sa);
  // Tick marks: two per inner tick on each axis (top and bottom, left and right).
  auto marks = [](const RecordingSurface& s) { return s.Calls("LineTo").size() - 4; };
  EXPECT_EQ(marks(sa), 2u * (2 + 2));
  EXPECT_EQ(marks(sb), 2u * (4 + 4));
  const Rect ra = a.CurrentView()->m_rect, rb = b.CurrentView()->m_rect;
  for (const std::string& call : sa.Calls("LineTo")) {
    int x, y;
    ASSERT_EQ(std::sscanf(call.c_str(), "LineTo %d %d", &x, &y), 2);
    EXPECT_TRUE(x >= ra.left && x <= ra.right && y >= ra.top && y <= ra.bottom) << call;
  }
  EXPECT_NE(ra, rb);
}

TEST(PlotState, LogAxesStartAtTheSmallestPositiveValue) {
  auto d = std::make_unique<RealDataset>(4, "D", "");
  const float xy[] = {-1, 0, 0.5f, 0.01f, 2, 1, 100, 5};
  std::copy(std::begin(xy), std::end(xy), d->GetPoints());
  d->ComputeExtrema();
  PlotState plot;
  plot.AddPlot(d.get());
  plot.SetLogAxes(true, true);
  plot.FitHome();
  plot.GoHome();
  EXPECT_EQ(plot.CurrentWindow(), (std::array<float, 4>{0.5f, 100, 0.01f, 5}));
  EXPECT_NE(dynamic_cast<RoundedGrid*>(&plot.GetGrid()), nullptr);
  // A typed window reaching below zero keeps its top and starts at the smallest value.
  plot.PushView(VIEW_CARTESIAN, {-3, 10, -1, 2});
  EXPECT_EQ(plot.CurrentWindow(), (std::array<float, 4>{0.5f, 10, 0.01f, 2}));
  plot.SetLogAxes(false, false);
  EXPECT_EQ(dynamic_cast<RoundedGrid*>(&plot.GetGrid()), nullptr);
  EXPECT_FALSE(plot.CurrentView()->m_logX);
}

TEST(PlotState, ALegendGoesInACornerOutsideOrWhereItHidesTheFewestPoints) {
  // Points rising from the bottom left to the top right, and a few more at the top left:
  // the bottom right is the one empty corner.
  std::vector<float> xy;
  for (int i = 0; i <= 100; ++i) xy.push_back(i), xy.push_back(i);
  for (int i = 0; i < 10; ++i) xy.push_back(i), xy.push_back(95);
  auto d = Data(xy);
  PlotState s;
  s.AddPlot(d.get());
  s.FitHome();
  RecordingSurface surface({16, 7});
  const Rect client{0, 0, 640, 480};
  struct Case {
    LegendCorner corner;
    bool right, bottom;
  };
  for (const Case& c : {Case{LegendCorner::TopRight, true, false}, Case{LegendCorner::BottomLeft, false, true},
                        Case{LegendCorner::Best, true, true}}) {
    s.SetLegend(c.corner);
    s.Layout(client, &surface);
    const Rect r = s.CurrentView()->m_rect;
    const Rect box = s.LegendBox(surface);
    EXPECT_TRUE(box.left > r.left && box.right < r.right && box.top > r.top && box.bottom < r.bottom);
    EXPECT_EQ(box.left > (r.left + r.right) / 2, c.right) << static_cast<int>(c.corner);
    EXPECT_EQ(box.top > (r.top + r.bottom) / 2, c.bottom) << static_cast<int>(c.corner);
  }
  // Outside: the plot gives up room on the right for the box, which stays on the client.
  s.SetLegend(LegendCorner::TopRight);
  s.Layout(client, &surface);
  const int inside = s.CurrentView()->m_rect.right;
  s.SetLegend(LegendCorner::OutsideRight);
  s.Layout(client, &surface);
  const Rect r = s.CurrentView()->m_rect;
  const Rect box = s.LegendBox(surface);
  EXPECT_LT(r.right, inside - box.Width());
  EXPECT_GT(box.left, r.right);
  EXPECT_LE(box.right, client.right);
}
