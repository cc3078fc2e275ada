// Grids: frame, tick marks, grid lines, axes, label formats and positions, polar circles.
#include "plot/Grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "plot/LabelFormat.h"
#include "plot/RecordingSurface.h"
#include "plot/Transform.h"

using namespace torven;

namespace {

// Fixture for the grid parts, which are drawn on a RecordingSurface that logs each call as text. A
// test calls View() to choose the window and the device rectangle, then draws. GridFrame::Draw
// also stores the tick positions in the context, so it has to run before grid lines or labels are
// drawn.
class GridTest : public ::testing::Test {
 protected:
  // The window is in the order xmin, xmax, ymin, ymax. Each call replaces the context too, so tick
  // positions from an earlier Draw are gone and the frame or grid must be drawn again.
  void View(std::array<float, 4> window, Rect rect, bool polar = false) {
    m_view = polar ? std::unique_ptr<CartesianTransform>(new PolarTransform) : std::make_unique<CartesianTransform>();
    m_view->SetWindow(window);
    m_view->m_rect = rect;
    m_context = std::make_unique<DrawContext>(*m_view);
  }
  std::unique_ptr<CartesianTransform> m_view;
  std::unique_ptr<DrawContext> m_context;
  // Characters are 16 high and 7 wide; the label positions expected below are computed from these
  // sizes.
  RecordingSurface m_surface{{16, 7}};
};

}  // namespace

TEST_F(GridTest, FrameTicksAndMarks) {
  View({-1, 1, -1, 1}, {100, 50, 500, 450});
  GridFrame frame(10, 10);
  frame.Draw(m_surface, *m_context);
  // 400 pixels over 10 intervals give 40 per tick. Eleven positions are stored, both edges
  // included, with y running from the top down.
  for (int i = 0; i <= 10; ++i) {
    EXPECT_EQ(m_context->xTickPos[i], 100 + 40 * i);
    EXPECT_EQ(m_context->yTickPos[i], 50 + 40 * i);
  }
  const auto& calls = m_surface.Calls();
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(calls[0], "SelectPen 0 1 000000");
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.begin() + 6),
            (std::vector<std::string>{"MoveTo 100 50", "LineTo 500 50", "LineTo 500 450",
                                      "LineTo 100 450", "LineTo 100 50"}));
  // Marks 8 pixels long, at inner ticks only.
  EXPECT_EQ(calls[6], "MoveTo 140 50");
  EXPECT_EQ(calls[7], "LineTo 140 58");
  EXPECT_EQ(calls[8], "MoveTo 140 450");
  EXPECT_EQ(calls[9], "LineTo 140 442");
  // The outline takes 4 lines; each of the 9 inner ticks per axis then adds one mark on each of
  // two opposite edges, 40 lines in all.
  EXPECT_EQ(m_surface.Calls("LineTo").size(), 4u + 2 * 9 + 2 * 9);
  EXPECT_EQ(calls.back(), "SelectPen 0 1 000000");  // the previous pen back

  View({0, 1, 0, 1}, {0, 0, 401, 30});
  GridFrame three(3, -1);
  EXPECT_EQ(three.YTicks(), 10);  // a negative count is the default
  m_surface.Clear();
  three.Draw(m_surface, *m_context);
  // Each position is computed from the full width and truncated: 401 / 3 = 133.67 gives 133, and
  // 802 / 3 = 267.33 gives 267. Adding up a truncated step would give 266 and miss the right edge.
  EXPECT_EQ(m_context->xTickPos[1], 133);
  EXPECT_EQ(m_context->xTickPos[2], 267);
  EXPECT_EQ(m_context->xTickPos[3], 401);
  // One MoveTo starts the outline at 0 0, and the other nine start the left marks of the 9 inner y
  // ticks.
  EXPECT_EQ(m_surface.Calls("MoveTo 0 ").size(), 10u - 1 + 1);  // length-0 marks on short edges
  GridFrame big(500, 150);
  EXPECT_EQ(big.XTicks(), TICKS_MAX);
  EXPECT_EQ(big.YTicks(), TICKS_MAX);
}

TEST_F(GridTest, GridLinesAreDotsOnOddCoordinates) {
  View({-1, 1, -1, 1}, {100, 50, 500, 450});
  GridFrame(10, 10).Draw(m_surface, *m_context);
  // The frame had to be drawn to fill in the tick positions, but its calls are dropped here so
  // that the total below counts dots alone.
  m_surface.Clear();
  GridLines lines;
  lines.Draw(m_surface, *m_context);
  auto dots = m_surface.Calls("SetPixel 140 ");
  // Odd y from 51 to 449 makes (449 - 51) / 2 + 1 = 200 dots.
  ASSERT_EQ(dots.size(), 200u);
  EXPECT_EQ(dots.front(), "SetPixel 140 51 000000");
  EXPECT_EQ(dots.back(), "SetPixel 140 449 000000");
  EXPECT_EQ(m_surface.Calls("SetPixel 101 90").size(), 1u);
  EXPECT_EQ(m_surface.Calls("SetPixel 499 90").size(), 1u);
  EXPECT_EQ(m_surface.Calls().size(), 9u * 200 + 9u * 200);

  View({-1, 1, -1, 1}, {-7, -7, 3, 3});
  // Two x intervals put the only inner tick at -7 + 10 / 2 = -2; one y interval has no inner tick,
  // so no horizontal line is drawn. In C++ -7 % 2 is -1, so a test for a remainder of 1 would miss
  // the odd negative coordinates.
  GridFrame(2, 1).Draw(m_surface, *m_context);
  m_surface.Clear();
  lines.Draw(m_surface, *m_context);
  EXPECT_EQ(m_surface.Calls("SetPixel -2 -7").size(), 1u);  // -7 is odd
  EXPECT_EQ(m_surface.Calls("SetPixel -2 -6").size(), 0u);
}

TEST_F(GridTest, AxesOnlyWhereZeroIsStrictlyInside) {
  // Zero on the window's edge gets no axis, as with x in the second case. In the first, zero lies
  // a quarter of the way across, at 100 + 400 / 4 = 200. The whole call list is compared, so a
  // window without zero must draw nothing at all.
  struct Case {
    std::array<float, 4> window;
    std::vector<std::string> calls;
  } cases[] = {
      {{-1, 3, 2, 5}, {"MoveTo 200 50", "LineTo 200 450"}},
      {{0, 3, -1, 1}, {"MoveTo 100 250", "LineTo 500 250"}},
      {{-1, 1, -1, 1}, {"MoveTo 300 50", "LineTo 300 450", "MoveTo 100 250", "LineTo 500 250"}},
      {{1, 2, 1, 2}, {}},
  };
  for (const Case& c : cases) {
    View(c.window, {100, 50, 500, 450});
    m_surface.Clear();
    Axes().Draw(m_surface, *m_context);
    EXPECT_EQ(m_surface.Calls(), c.calls);
  }
}

TEST(LabelFormat, RangeAndLabelTables) {
  // The format depends on the size of the values, on their spread and on the axis: 0 to 0.005
  // gives an exponent on X but four decimals on Y. Equal limits, as in 3 to 3, must still yield a
  // format.
  struct Case {
    float lo, hi;
    char axis;
    const char* format;
  } cases[] = {
      {100, 101, 'X', "%7.3f"},     {1000, 1001, 'X', "%8.3f"},  {99990, 100000, 'X', "% 9.2e"},
      {-50, 50, 'X', "%6.1f"},      {0, 0.005f, 'X', "%12.4e"},  {0, 1000, 'X', "%8.0f"},
      {-1, 1, 'X', "%6.3f"},        {0, 0.05f, 'X', "%6.5f"},    {3, 3, 'X', "%12.4e"},
      {0, 0.005f, 'Y', "%6.4f"},    {0, 200000, 'Y', "%9.1e"},   {0, 5000, 'Y', "%6f"},
      {0, 0.0005f, 'Y', "%9.1e"},   {-1, 1, 'Y', "%6.3f"},       {0, 50, 'Y', "%6.2f"},
      {0, 500, 'Y', "%6.1f"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeLabelFormat(c.lo, c.hi, c.axis), c.format) << c.lo << " " << c.hi << c.axis;
  // The space flag before the digits must be skipped, and widths of two digits read whole.
  EXPECT_EQ(FormatWidth("% 9.2e"), 9);
  EXPECT_EQ(FormatWidth("%12.4e"), 12);
}

TEST_F(GridTest, LabelsStandUnderAndBesideTheirTicks) {
  View({-1, 1, -1, 1}, {100, 50, 500, 450});
  CartesianGrid grid;
  grid.Draw(m_surface, *m_context);
  m_surface.Clear();
  EXPECT_TRUE(grid.DrawLabels(m_surface, *m_context));
  std::vector<std::string> expected = {"SelectFont 100 Courier New"};
  const char* xs[] = {"-1.000", "-0.600", "-0.200", " 0.200", " 0.600", " 1.000"};
  // Labels are centred on their tick: six characters of 7 pixels are 42 wide, hence the 21. They
  // start 8 pixels below the bottom edge.
  for (int i = 0; i <= 10; i += 2)
    expected.push_back("TextOut " + std::to_string(100 + 40 * i - 21) + " 458 " + xs[i / 2]);
  // Two lines per label fit (400 / 2 = 200 >= 10 * 16 / 2): every second tick, top down.
  const char* ys[] = {" 1.000", " 0.600", " 0.200", "-0.200", "-0.600", "-1.000"};
  // Half the character height, 8, centres the label on its tick. The left position 51 is 100 less
  // seven character widths: six for the text and one as a gap.
  for (int j = 0; j <= 10; j += 2)
    expected.push_back("TextOut 51 " + std::to_string(50 + 40 * j - 8) + " " + ys[j / 2]);
  expected.push_back("SelectFont 0 ");
  EXPECT_EQ(m_surface.Calls(), expected);

  // Narrower: 15c <= R - L < 30c labels ticks 0, 4, 8 only.
  View({-1, 1, -1, 1}, {100, 50, 100 + 20 * 7, 450});
  // The new view came with a new context, so the grid is drawn again to set the tick positions
  // before the labels use them.
  grid.Draw(m_surface, *m_context);
  m_surface.Clear();
  grid.DrawLabels(m_surface, *m_context);
  auto xLabels = m_surface.Calls("TextOut");
  EXPECT_EQ(xLabels[0].substr(xLabels[0].rfind(' ') + 1), "-1.000");
  EXPECT_EQ(xLabels[1].substr(xLabels[1].rfind(' ') + 1), "-0.200");
  // Tick 8 is -1 + 8 * 0.2 = 0.6. Cutting at the last space also removes the label's padding, so
  // the text has no leading blank here.
  EXPECT_EQ(xLabels[2].substr(xLabels[2].rfind(' ') + 1), "0.600");
}

TEST_F(GridTest, OneIntervalLabelsBothEndsAndAMissingFontIsReported) {
  View({0, 10, 0, 10}, {100, 50, 500, 450});
  CartesianGrid grid;
  // With a single interval, labelling every second tick would reach tick 0 only; both ends are
  // expected on both axes, four labels in all.
  grid.SetTicks(1, 1);
  grid.Draw(m_surface, *m_context);
  m_surface.Clear();
  m_surface.RefuseFont("Courier New");
  // A refused font makes the result false, yet the labels are still drawn with whatever font is
  // selected.
  EXPECT_FALSE(grid.DrawLabels(m_surface, *m_context));
  EXPECT_EQ(m_surface.Calls("SelectFont").size(), 0u);
  auto labels = m_surface.Calls("TextOut");
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(labels[2], "TextOut 51 42  10.00");  // ymax at the top edge
  EXPECT_EQ(labels[3], "TextOut 51 442   0.00");

  View({0, 10, 0, 10}, {100, 50, 100, 50});  // no room: no labels, no endless search
  grid.Draw(m_surface, *m_context);
  m_surface.Clear();
  grid.DrawLabels(m_surface, *m_context);
  EXPECT_EQ(m_surface.Calls("TextOut").size(), 0u);
}

TEST_F(GridTest, TicksAndLinesSettings) {
  CartesianGrid grid;
  int nx, ny;
  // One count of zero keeps the valid 5 from being taken as well: both read 10. GridFrame differs,
  // as it replaces just the bad count.
  grid.SetTicks(0, 5);
  grid.GetTicks(nx, ny);
  EXPECT_EQ(nx, 10);
  EXPECT_EQ(ny, 10);
  grid.SetTicks(4, 5);
  grid.GetTicks(nx, ny);
  EXPECT_EQ(nx, 4);
  EXPECT_EQ(ny, 5);
  EXPECT_TRUE(grid.HasLines());
  grid.SetLines(false);
  EXPECT_FALSE(grid.HasLines());
  grid.SetLines(true);
  EXPECT_TRUE(grid.HasLines());
}

TEST_F(GridTest, PolarCirclesLargestFirstAndRadialLines) {
  // Four units over 400 pixels make 100 pixels a unit, with the origin at 300 250.
  View({-2, 2, -2, 2}, {100, 50, 500, 450}, true);
  PolarGrid grid;
  int nx, ny;
  grid.GetTicks(nx, ny);
  // For a polar grid the first count is the number of radial lines, 45 degrees apart, and the
  // second the number of circles, 0.2 apart in radius.
  EXPECT_EQ(nx, 8);
  EXPECT_EQ(ny, 10);
  grid.Draw(m_surface, *m_context);
  auto ellipses = m_surface.Calls("Ellipse");
  ASSERT_EQ(ellipses.size(), 10u);
  // Corners (pi, r), (-pi/2, r), (0, r), (pi/2, r), truncated toward zero: the float
  // constants put some of them a pixel inside.
  EXPECT_EQ(ellipses.front(), "Ellipse 100 449 500 50");  // radius 2
  EXPECT_EQ(ellipses.back(), "Ellipse 279 270 320 229");  // radius 0.2
  auto lines = m_surface.Calls("LineTo");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "LineTo 500 250");  // 0 degrees: along +x
  EXPECT_EQ(lines[2], "LineTo 299 50");   // 90 degrees: up on screen
  EXPECT_EQ(m_surface.Calls().front(), "SelectPen 0 1 404040");
  EXPECT_TRUE(grid.DrawLabels(m_surface, *m_context));
}

TEST_F(GridTest, LabelsShowTheirWholeNumberAndNoSignOnZero) {
  struct Case {
    std::array<float, 4> window;
    std::vector<std::string> xLabels;  // every second tick
  };
  const Case cases[] = {
      // A spread small beside the values: the exponent stays and the ticks read apart.
      {{99990, 100000, 0, 1},
       {" 9.9990e+004", " 9.9992e+004", " 9.9994e+004", " 9.9996e+004", " 9.9998e+004",
        " 1.0000e+005"}},
      // Limits beyond a float's extent: finite labels.
      {{-3e38f, 3e38f, -3e38f, 3e38f},
       {"-3.0000e+038", "-1.8000e+038", "-6.0000e+037", " 6.0000e+037", " 1.8000e+038",
        " 3.0000e+038"}},
  };
  for (const Case& c : cases) {
    // The rectangle is 800 wide so that twelve-character labels still fit at every second tick.
    View(c.window, {100, 50, 900, 450});
    m_surface.Clear();
    CartesianGrid grid;
    // In the first case two decimals would turn all six labels into 1.00e+005. In the second the
    // extent, 6e38, exceeds the largest float, about 3.4e38, so computing it in float would give
    // infinity.
    grid.Draw(m_surface, *m_context);
    grid.DrawLabels(m_surface, *m_context);
    std::vector<std::string> x;
    for (const std::string& call : m_surface.Calls("TextOut")) {
      int px, py;
      char text[64] = "";
      // Labels below the bottom edge, 450, belong to x. The blank in the scan format swallows
      // padding, so the text is cut from the call itself: the search starts at 8, just past
      // "TextOut ", and skips the two coordinates, which keeps the leading space.
      if (std::sscanf(call.c_str(), "TextOut %d %d %63[^\n]", &px, &py, text) >= 2 && py > 450)
        x.push_back(call.substr(call.find(' ', call.find(' ', 8) + 1) + 1));
      EXPECT_EQ(call.find("inf"), std::string::npos) << call;
    }
    EXPECT_EQ(x, c.xLabels) << c.window[0];
  }
  // A value that rounds to zero loses its minus sign, but a tiny one that still shows digits keeps
  // it. Exponents here have three digits, whereas RoundedLabel below writes two.
  EXPECT_EQ(LabelText("%6.3f", -0.0001), " 0.000");
  EXPECT_EQ(LabelText("%9.1e", -1e-30), "-1.0e-030");
  EXPECT_EQ(LabelText("%6.3f", -0.5), "-0.500");
}

TEST(RoundedTicks, StepsOfOneTwoOrFiveAndTheShortestLabels) {
  // The raw step, range / target, goes up to the next 1, 2 or 5 times a power of ten: 1.26 / 10 =
  // 0.126 becomes 0.2, and 57.2 / 10 = 5.72 becomes 10. Labels need enough digits to tell
  // neighbours apart, as plain %g would print 1000005 as 1e+06. An empty or infinite range gives
  // step 0 and no ticks.
  struct Case {
    double lo, hi;
    int target;
    double step;
    std::vector<std::string> labels;
  } cases[] = {
      {0, 1.26, 10, 0.2, {"0", "0.2", "0.4", "0.6", "0.8", "1", "1.2"}},
      {-28.6, 28.6, 10, 10, {"-20", "-10", "0", "10", "20"}},
      {1.26, 0, 10, 0.2, {"0", "0.2", "0.4", "0.6", "0.8", "1", "1.2"}},  // either order
      {-0.003, 0.0071, 4, 0.005, {"0", "0.005"}},
      {999990, 1000010, 4, 5, {"999990", "999995", "1000000", "1000005", "1000010"}},
      {0, 3e-6, 3, 1e-6, {"0", "1e-06", "2e-06", "3e-06"}},
      {0, 0, 10, 0, {}},
      {0, INFINITY, 10, 0, {}},
  };
  for (const Case& c : cases) {
    const RoundedTicks ticks = MakeRoundedTicks(c.lo, c.hi, c.target);
    EXPECT_DOUBLE_EQ(ticks.step, c.step) << c.lo << " " << c.hi;
    std::vector<std::string> labels;
    for (double v : ticks.values) labels.push_back(RoundedLabel(v, ticks));
    EXPECT_EQ(labels, c.labels) << c.lo << " " << c.hi;
  }
}

TEST_F(GridTest, RoundedTicksPlaceMarksLinesAndLabelsAtRoundValues) {
  View({0, 1.26f, -1, 1}, {100, 50, 500, 450});
  RoundedGrid grid;
  grid.Draw(m_surface, *m_context);
  grid.DrawLabels(m_surface, *m_context);
  // x = 0.2 lies 0.2 / 1.26 of the way across: device 163; its mark on the top edge.
  const auto& calls = m_surface.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "MoveTo 163 50"), calls.end());
  std::vector<std::string> texts;
  for (const std::string& call : m_surface.Calls("TextOut"))
    texts.push_back(call.substr(call.rfind(' ') + 1));
  // Texts of both axes are mixed: 1.2 can only come from x, -1 and -0.8 only from y.
  for (const char* label : {"0", "0.2", "1.2", "-1", "-0.8", "0.4", "1"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
  // The window's right end is not a round value, so it gets no label.
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "1.260"), texts.end());
}

TEST(RoundedTicks, LogAxesTickTheDecades) {
  const RoundedTicks three = MakeLogTicks(0.5, 2000, 10);
  EXPECT_EQ(three.values, (std::vector<double>{1, 10, 100, 1000}));
  // Both limits are themselves minor ticks, 5 * 0.1 and 2 * 1000, so the range includes its ends.
  EXPECT_EQ(three.minor.front(), 0.5);  // the minor ticks lie inside the range
  EXPECT_EQ(three.minor.back(), 2000);
  std::vector<std::string> labels;
  for (double v : three.values) labels.push_back(RoundedLabel(v, three));
  EXPECT_EQ(labels, (std::vector<std::string>{"1", "10", "100", "1000"}));
  // Many decades: every second one, no minor ticks; less than a decade: round values.
  const RoundedTicks many = MakeLogTicks(1e-12, 10, 10);
  // The powers -12 to 1 are 14 decades, more than the target of 10; every second one, -12 to 0,
  // leaves 7.
  EXPECT_EQ(many.values.size(), 7u);
  EXPECT_EQ(RoundedLabel(many.values.front(), many), "1e-12");
  EXPECT_TRUE(many.minor.empty());
  EXPECT_FALSE(MakeLogTicks(2, 8, 10).log);
  // 0.1f is slightly more than 0.1 as a double, so an exact comparison would lose the decade at
  // the lower limit.
  EXPECT_EQ(MakeLogTicks(0.1f, 6.3f, 10).values, (std::vector<double>{0.1, 1}));  // float's 0.1
  // Zero has no logarithm, so such a range yields no ticks.
  EXPECT_TRUE(MakeLogTicks(0, 8, 10).values.empty());
}
