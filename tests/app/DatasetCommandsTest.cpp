// The dataset commands and the mouse, through the plot window with scripted services.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ScriptedServices.h"
#include "TempDir.h"
#include "io/FileName.h"
#include "analysis/Fit.h"
#include "app/CommandTable.h"
#include "app/PlotWindow.h"
#include "data/Dataset.h"

using namespace torven;

// While an operation's work runs under FailingAllocations, every allocation fails, as when
// a dataset near the memory limit needs keys or a copy.
namespace {
// Each replaced operator new reads this. It is atomic so that an allocation on another thread may
// read it while the test sets it.
std::atomic<bool> g_allocationsFail{false};
}  // namespace

// Every form is replaced, so that each allocation and its release meet in malloc and free
// (a sanitizer's own forms would otherwise pair with these).
namespace {
// Reports failure as null and leaves throwing to the caller, so the throwing and the nothrow forms
// can share it. The plain forms pass an alignment of 0, which takes the malloc path.
void* Allocate(std::size_t size, std::size_t alignment) {
  if (g_allocationsFail.load(std::memory_order_relaxed)) return nullptr;
  // malloc(0) may return null, which would look like a failed allocation, so an empty request asks
  // for one byte.
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size ? size : 1);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc may require: 40 bytes
  // at 32 become (40 + 31) / 32 · 32 = 64.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
// The ordinary forms of operator new may not return null, so a failure becomes the exception here.
void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  if (void* p = Allocate(size, alignment)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return AllocateOrThrow(n, 0); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) {
  return AllocateOrThrow(n, std::size_t(a));
}
// The nothrow forms pass the null on, so code that tests for it takes its own failure path.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(n, std::size_t(a));
}
// Memory from malloc and from aligned_alloc is released by free alike, so the forms below can
// ignore the size and alignment they are given.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
// The language calls these forms when a constructor throws during a nothrow new; they must release
// in the same way as the others.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Drives a real plot window whose prompts, dialogs, clipboard and drawing are played by scripted
// services. A test queues answers or dialog actions, sends a command, then reads what the services
// recorded and what the workspace holds.
class DatasetCommandsTest : public ::testing::Test {
 protected:
  // The first paint lays out the window. The mouse tests read the view's rectangle straight after
  // this call and need it to be set.
  std::unique_ptr<PlotWindow> Start(std::vector<std::string> files = {}) {
    auto w = std::make_unique<PlotWindow>(m_services, std::move(files));
    Paint(*w);
    return w;
  }
  void Paint(PlotWindow& w) {
    RecordingSurface surface;
    w.OnPaint(surface, {0, 0, 640, 480});
  }
  // x and y of every point.
  static std::vector<std::pair<float, float>> Points(const Dataset* d) {
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < d->GetPointCount(); ++i)
      points.emplace_back(d->GetPoints()[2 * i], d->GetPoints()[2 * i + 1]);
    return points;
  }
  // Puts the dataset straight into the workspace and the plot without a command, so it leaves no
  // undo step. The workspace takes ownership and the returned pointer is only borrowed. The added
  // dataset becomes the active one.
  Dataset* Add(PlotWindow& w, const std::vector<std::pair<float, float>>& points,
                const char* name) {
    auto d = std::make_unique<RealDataset>(static_cast<int>(points.size()), name, "");
    for (std::size_t i = 0; i < points.size(); ++i) {
      d->GetPoints()[2 * i] = points[i].first;
      d->GetPoints()[2 * i + 1] = points[i].second;
    }
    // The points were written through the raw pointer, so the extrema have to be computed before
    // the view is reset to them.
    d->ComputeExtrema();
    Dataset* added = w.GetWorkspace().Add(std::move(d));
    w.Plot().AddPlot(added);
    ResetView(w);
    return added;
  }
  // The boxes come from painting, so a test has to paint after adding datasets and before it asks
  // for a centre.
  Point SelectorCentre(PlotWindow& w, int item) {
    const Rect& box = w.Plot().List().RegionAt(item).box;
    return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  }
  TempDir m_dir;
  // The windows use this object while they run, and tests change it between commands. As a member
  // of the fixture it outlives the windows, which are local to the tests.
  ScriptedServices m_services;
};

}  // namespace

TEST_F(DatasetCommandsTest, TemplateCases) {
  struct Case {
    const char* answer;
    int points;
    float first, last;
  } cases[] = {
      {"", 101, -1.0f, 1.0f},   // the empty plot's view, by 0.02 (rounding accumulates)
      {"0 10 1", 11, 0, 10},
      {"10 0 1", 11, 0, 10},    // ends exchanged
      {"3 7 0", 1, 3, 3},       // dx 0: one point at x1
      {"3 7 -0", 1, 3, 3},
      {", 5", 301, -1, 5},      // an empty first field keeps its default, so does dx
  };
  // The point count is the range over dx, plus one: -1 to 1 by 0.02 gives 100 + 1 = 101, and -1 to
  // 5 gives 300 + 1 = 301.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    auto w = Start();
    m_services.answers = {c.answer};
    w->OnCommand(ID_MATH_TEMPLATE);
    ASSERT_EQ(m_services.prompts.back(), "Enter x1, x2, dx:");
    Dataset* d = w->Plot().ActiveDataset();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetName(), "Template");
    ASSERT_EQ(d->GetPointCount(), c.points);
    EXPECT_EQ(d->GetPoints()[0], c.first);
    // The last x is reached by repeated addition in float, so it is compared with a tolerance
    // while the first is exact.
    EXPECT_NEAR(d->GetPoints()[2 * (c.points - 1)], c.last, 1e-4);
    for (auto [x, y] : Points(d)) EXPECT_EQ(x, y);
  }
  // The running value is rounded at every step, as a float sum is.
  auto w = Start();
  m_services.answers = {""};
  w->OnCommand(ID_MATH_TEMPLATE);
  // Repeating the sum in float reproduces the same rounding, which allows an exact comparison.
  // Computing -1 + i · 0.02 instead could differ in the last bits.
  float v = -1.0f;
  for (auto [x, y] : Points(w->Plot().ActiveDataset())) {
    EXPECT_EQ(x, v);
    v += 0.02f;
  }
}

TEST_F(DatasetCommandsTest, TemplateDefaultsComeFromTheViewAndBadSpacingIsRefused) {
  auto w = Start();
  // The default dx is a hundredth of the view's width: 1 / 100 = 0.01 here, hence 10 / 0.01 + 1 =
  // 1001 points.
  w->Plot().PushView(VIEW_CARTESIAN, {0, 1, 0, 1});
  m_services.answers = {"0 10"};  // dx stays the view's 0.01
  w->OnCommand(ID_MATH_TEMPLATE);
  EXPECT_EQ(w->Plot().ActiveDataset()->GetPointCount(), 1001);
  EXPECT_EQ(w->Plot().CurrentIndex(), 0);  // the view was reset to home

  // The first spacing is negative. The other two would need about 1e30 and 2e30 points, far more
  // than an int can count, so they must be refused before anything is allocated.
  for (const char* answer : {"0 10 -1", "0 1 1e-30", "-1e30 1e30 1"}) {
    SCOPED_TRACE(answer);
    m_services.boxes.clear();
    m_services.answers = {answer};
    w->OnCommand(ID_MATH_TEMPLATE);
    EXPECT_EQ(m_services.boxes, (std::vector<std::string>{"Unable to create template data set."}));
  }
  EXPECT_EQ(w->GetWorkspace().GetCount(), 1);
  // The loop used up its answers, and a prompt with no answer left acts as Cancel.
  w->OnCommand(ID_MATH_TEMPLATE);  // Cancel: nothing
  EXPECT_EQ(w->GetWorkspace().GetCount(), 1);
}

TEST_F(DatasetCommandsTest, ArithmeticOnOnePlottedDatasetUsesItTwice) {
  const std::pair<int, std::vector<float>> cases[] = {
      {ID_ARITH_ADD, {0, 4, -6}},
      {ID_ARITH_SUBTRACT, {0, 0, 0}},
      {ID_ARITH_MULTIPLY, {0, 4, 9}},
      {ID_ARITH_DIVIDE, {0, 1, 1}},  // 0 / 0 gives 0
  };
  const char* words[] = {"Sum", "Difference", "Product", "Quotient"};
  for (const auto& [id, ys] : cases) {
    auto w = Start();
    Add(*w, {{0, 0}, {1, 2}, {2, -3}}, "A");
    w->OnCommand(id);
    // The index works only while the four arithmetic ids are consecutive and in the order add,
    // subtract, multiply, divide, as in the list of words.
    const char* word = words[id - ID_ARITH_ADD];
    SCOPED_TRACE(word);
    Dataset* r = w->Plot().ActiveDataset();
    ASSERT_EQ(r->GetName(), word);
    EXPECT_EQ(Points(r), (std::vector<std::pair<float, float>>{{0, ys[0]}, {1, ys[1]}, {2, ys[2]}}));
    EXPECT_EQ(m_services.panes[0], std::string(word) + " of A and A");
    // The operand and its result, so the operand was not replaced.
    EXPECT_EQ(w->GetWorkspace().GetCount(), 2);
  }
}

TEST_F(DatasetCommandsTest, ArithmeticPairsNearestPointsOverTheCommonRange) {
  auto w = Start();
  std::vector<std::pair<float, float>> a, b;
  for (int x = 0; x <= 10; ++x) a.push_back({float(x), float(10 * x)});
  // The offset of 0.4 keeps each x of B off those of A, so the values have to be paired by
  // nearness and not by equality.
  for (int x = 5; x <= 20; x += 2) b.push_back({x + 0.4f, float(x)});  // 5.4, 7.4, …
  Dataset* da = Add(*w, a, "A");
  Dataset* db = Add(*w, b, "B");
  // A active, B second.
  w->Plot().List().SetActive(w->Plot().List().FindByDataset(da));
  w->Plot().List().SetSecond(w->Plot().List().FindByDataset(db));
  // The common range starts at 5.4, so the result starts at A's nearest point, 5. There B's
  // nearest y is 5 and 50 - 5 = 45; at x = 8 the nearest is 7.4, with y = 7, and 80 - 7 = 73.
  w->OnCommand(ID_ARITH_SUBTRACT);
  // A's points from the one nearest 5.4 to the one nearest 10, each minus B's nearest y.
  EXPECT_EQ(Points(w->Plot().ActiveDataset()),
            (std::vector<std::pair<float, float>>{
                {5, 45}, {6, 55}, {7, 63}, {8, 73}, {9, 81}, {10, 91}}));
  EXPECT_EQ(m_services.panes[0], "Difference of A and B");

  // A quotient by a zero y gives 0 there.
  Dataset* zero = Add(*w, {{0, 0}, {10, 2}}, "Z");
  w->Plot().List().SetActive(w->Plot().List().FindByDataset(da));
  w->Plot().List().SetSecond(w->Plot().List().FindByDataset(zero));
  w->OnCommand(ID_ARITH_DIVIDE);
  const auto q = Points(w->Plot().ActiveDataset());
  EXPECT_EQ(q.front(), (std::pair<float, float>{0, 0}));
  // At x = 10 A has 100 and the divisor is 2, hence 50.
  EXPECT_EQ(q.back(), (std::pair<float, float>{10, 50}));
}

TEST_F(DatasetCommandsTest, ArithmeticFailures) {
  auto w = Start();
  w->OnCommand(ID_ARITH_ADD);  // nothing plotted
  // With no operand there are two messages in this order: first the missing operand, then the
  // general failure. The later cases have operands and get only the second.
  EXPECT_EQ(m_services.boxes,
            (std::vector<std::string>{"NULL Operand in CPlotWindow::OnArithmetic()",
                                      "Data set arithmetic failed!"}));
  m_services.boxes.clear();
  auto complex = std::make_unique<ComplexDataset>(2, "C", "");
  complex->ComputeExtrema();
  w->Plot().AddPlot(w->GetWorkspace().Add(std::move(complex)));
  w->OnCommand(ID_ARITH_ADD);
  EXPECT_EQ(m_services.boxes, (std::vector<std::string>{"Data set arithmetic failed!"}));
  m_services.boxes.clear();
  // Two real datasets whose x ranges do not meet.
  Dataset* a = Add(*w, {{0, 1}, {1, 1}}, "A");
  Dataset* b = Add(*w, {{5, 1}, {6, 1}}, "B");
  w->Plot().List().SetActive(w->Plot().List().FindByDataset(a));
  w->Plot().List().SetSecond(w->Plot().List().FindByDataset(b));
  w->OnCommand(ID_ARITH_MULTIPLY);
  EXPECT_EQ(m_services.boxes, (std::vector<std::string>{"Data set arithmetic failed!"}));
  // The complex dataset, A and B: neither failure left a result behind.
  EXPECT_EQ(w->GetWorkspace().GetCount(), 3);
}

TEST_F(DatasetCommandsTest, DuplicateThenDeleteTheCopy) {
  auto w = Start();
  Dataset* original = Add(*w, {{0, 1}, {1, 2}}, "SAME");
  // The home view is kept for comparison, since deleting the copy must leave it as it was.
  const auto home = w->Plot().CurrentWindow();
  w->Plot().PushView(VIEW_CARTESIAN, {0, 0.5f, 0, 1});
  w->OnCommand(ID_DATA_DUPLICATE);
  Dataset* copy = w->Plot().ActiveDataset();
  // Both datasets are called SAME, so only the pointers tell the copy from the original.
  ASSERT_NE(copy, original);
  EXPECT_EQ(copy->GetName(), "SAME");
  EXPECT_EQ(Points(copy), Points(original));
  EXPECT_EQ(w->Plot().CurrentIndex(), 1);  // the view stays
  w->OnCommand(ID_DATA_DELETE);
  EXPECT_EQ(m_services.panes[0], "Dataset SAME deleted from workspace");
  ASSERT_EQ(w->GetWorkspace().GetCount(), 1);
  // Deletion must go by the dataset itself and not by its name, or the original could be the one
  // removed.
  EXPECT_EQ(w->GetWorkspace().GetAt(0), original);
  EXPECT_EQ(w->Plot().List().Count(), 1);
  // The original still fills the same range, so the home view does not change when its copy goes.
  EXPECT_EQ(w->Plot().ViewAt(0)->m_window, home);
  w->OnCommand(ID_DATA_DELETE);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 0);
  // With nothing active these do nothing.
  m_services.panes.clear();
  for (int id : {ID_DATA_DELETE, ID_DATA_DUPLICATE, ID_DATA_HEADER, ID_MATH_SWAP, ID_MATH_SMOOTH})
    w->OnCommand(id);
  EXPECT_TRUE(m_services.panes.empty());
  EXPECT_TRUE(m_services.dialogs.empty());
}

TEST_F(DatasetCommandsTest, HeaderEditsOnlyWhatWasChanged) {
  auto w = Start();
  Dataset* d = Add(*w, {{0, 1}}, "NAME");
  d->SetHeader("line one\nline two\n");
  std::string shown;
  // An action stands in for the user at the next dialog: it reads and types into the controls, and
  // its return value says how the dialog was closed.
  m_services.actions = {[&](FakeControls& c) {
    shown = c.GetText(kHeaderText);
    c.Type(kHeaderText, "new\r\nheader\r\n");
    return kDialogOk;
  }};
  w->OnCommand(ID_DATA_HEADER);
  // The dialog shows line ends as \r\n while the dataset stores \n, so the text is converted on
  // the way in and back on the way out.
  EXPECT_EQ(shown, "line one\r\nline two\r\n");
  EXPECT_EQ(d->GetHeader(), "new\nheader\n");
  // Only the text was typed into, so the name must stay untouched.
  EXPECT_EQ(d->GetName(), "NAME");
  m_services.actions = {[&](FakeControls& c) {
    c.Type(kHeaderName, "OTHER");
    c.Type(kHeaderText, "dropped");
    return kDialogCancel;
  }};
  w->OnCommand(ID_DATA_HEADER);
  // Cancel drops both edits together, the name as well as the text.
  EXPECT_EQ(d->GetName(), "NAME");
  EXPECT_EQ(d->GetHeader(), "new\nheader\n");
  // A rename shows at once in the title bar, and the legend is drawn again.
  const int drawn = m_services.repaints;
  m_services.actions = {[&](FakeControls& c) {
    c.Type(kHeaderName, "RENAMED");
    return kDialogOk;
  }};
  w->OnCommand(ID_DATA_HEADER);
  EXPECT_EQ(m_services.title, "RENAMED \u2014 Torven");
  EXPECT_GT(m_services.repaints, drawn);
}

// A drag zooms only if it covers at least 10 pixels both across and down, in whichever direction:
// 10 by 9 and 9 by 50 are too small, -40 by -30 is enough.
TEST_F(DatasetCommandsTest, ZoomDragSizesAndDirections) {
  struct Case {
    int dx, dy;
    bool zooms;
  } cases[] = {{10, 10, true}, {10, 9, false}, {9, 50, false}, {-40, -30, true}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "x" << c.dy);
    auto w = Start({m_dir.Write("z.dat", "0 0\n10 10\n")});
    const Rect plot = w->Plot().CurrentView()->m_rect;
    const Point start{plot.left + 100, plot.top + 100};
    w->OnLButtonDown(start.x, start.y);
    ASSERT_TRUE(w->Dragging());
    w->OnMouseMove(start.x + c.dx, start.y + c.dy);
    // If this command got through, it would add a view and the count below would be wrong.
    w->OnCommand(ID_VIEW_POLAR);  // commands during the drag are lost
    w->OnLButtonUp();
    EXPECT_FALSE(w->Dragging());
    EXPECT_EQ(w->Plot().ViewCount(), c.zooms ? 2 : 1);
    EXPECT_FALSE(m_services.bands.back().has_value());  // the band is gone
    if (!c.zooms) continue;
    // A drag up or left puts the start at the far corner, so the corners are sorted: with -40 and
    // -30 the rectangle runs from start.x - 40 to start.x and from start.y - 30 to start.y.
    const Rect r{std::min(start.x, start.x + c.dx), std::min(start.y, start.y + c.dy),
                 std::max(start.x, start.x + c.dx), std::max(start.y, start.y + c.dy)};
    // The expected window comes from the first view's own conversion, since the drag was made in
    // that view and the current one is already the zoomed one.
    EXPECT_EQ(w->Plot().CurrentWindow(),
              w->Plot().ViewAt(0)->RectToWindow(r.left, r.top, r.right, r.bottom));
  }
}

TEST_F(DatasetCommandsTest, DragShowsTheBandAndZoomsPolarToCartesian) {
  auto w = Start({m_dir.Write("z.dat", "0 0\n10 10\n")});
  w->OnCommand(ID_VIEW_POLAR);
  // The switch to polar made a new view, which gets its rectangle from this paint.
  Paint(*w);
  const Rect plot = w->Plot().CurrentView()->m_rect;
  const int views = w->Plot().ViewCount();
  w->OnLButtonDown(plot.left + 50, plot.top + 60);
  w->OnMouseMove(plot.left + 20, plot.top + 90);
  ASSERT_TRUE(m_services.bands.back().has_value());
  // The drag went left and down, from (50, 60) to (20, 90) within the plot, and the band is given
  // with its corners sorted.
  EXPECT_EQ(*m_services.bands.back(), (Rect{plot.left + 20, plot.top + 60, plot.left + 50, plot.top + 90}));
  EXPECT_FALSE(m_services.panes[1].empty());  // the readout goes on
  w->OnLButtonUp();
  EXPECT_EQ(w->Plot().ViewCount(), views + 1);
  // The band is a rectangle on the screen, and the zoom made from it is a Cartesian view even when
  // the drag began in a polar one.
  EXPECT_FALSE(w->Plot().CurrentView()->IsPolar());
}

TEST_F(DatasetCommandsTest, ClicksOnSelectorsChooseActiveAndSecond) {
  auto w = Start();
  Dataset* a = Add(*w, {{0, 0}, {1, 1}}, "A");
  Dataset* b = Add(*w, {{0, 1}, {1, 0}}, "B");
  // The selectors get their boxes here; before it there would be no centre to click on.
  Paint(*w);
  ASSERT_EQ(w->Plot().ActiveDataset(), b);
  const Point first = SelectorCentre(*w, 0);
  // The count is taken before the click to show below that changing the active dataset asks for no
  // full repaint.
  const int repaints = m_services.repaints;
  w->OnLButtonDown(first.x, first.y);
  EXPECT_FALSE(w->Dragging());  // no zoom from a selector
  w->OnLButtonUp();
  EXPECT_EQ(w->Plot().ActiveDataset(), a);
  // The change is drawn directly on the client area, once for each click that hits a selector.
  EXPECT_EQ(m_services.clientDrawings, 1);
  EXPECT_FALSE(m_services.client.Calls("PaintRegion").empty());  // only the selectors drawn
  EXPECT_EQ(m_services.repaints, repaints);
  EXPECT_EQ(m_services.title, "A \u2014 Torven");  // the title bar follows at once
  EXPECT_EQ(w->Plot().ViewCount(), 1);

  const Point second = SelectorCentre(*w, 1);
  // The left button chooses the active dataset and the right button the second one, which
  // two-operand commands such as join and arithmetic use.
  w->OnRButtonDown(second.x, second.y);
  EXPECT_EQ(w->Plot().SecondDataset(), b);
  EXPECT_EQ(m_services.clientDrawings, 2);
  w->OnRButtonDown(5, 470);  // not on a selector: nothing
  EXPECT_EQ(w->Plot().SecondDataset(), b);
  EXPECT_EQ(m_services.clientDrawings, 2);
}

TEST_F(DatasetCommandsTest, MathOperationsMakePlotAndNameNewDatasets) {
  auto w = Start();
  Add(*w, {{0, 0}, {1, 1}, {2, 4}, {3, 9}}, "SQ");
  // Inner points take the slope between their neighbours and the ends a one-sided one: (1 - 0) / 1
  // = 1, (4 - 0) / 2 = 2, (9 - 1) / 2 = 4 and (9 - 4) / 1 = 5.
  w->OnCommand(ID_MATH_DERIV);
  Dataset* made = w->Plot().ActiveDataset();
  ASSERT_EQ(w->GetWorkspace().GetCount(), 2);
  EXPECT_EQ(made->GetName(), "Deriv of SQ");
  EXPECT_EQ(Points(made), (std::vector<std::pair<float, float>>{{0, 1}, {1, 2}, {2, 4}, {3, 5}}));
  EXPECT_EQ(m_services.panes[0], "Deriv of SQ: 4 points");
  // Bin asks, with its default shown; the counts are drawn as sticks.
  m_services.answers = {"2"};
  w->OnCommand(ID_MATH_BIN);
  EXPECT_EQ(w->Plot().ActiveDataset()->GetName(), "Bin of Deriv of SQ");
  // Index 2 is the third dataset plotted, after SQ and its derivative.
  EXPECT_EQ(w->Plot().List().At(2)->m_symbol, SYMBOL_STICK);
  m_services.answers = {"x"};
  w->OnCommand(ID_MATH_BIN);
  EXPECT_EQ(m_services.boxes.back(), "Bin takes bins[,min,max]: e.g. 20, 20,0,1 or a width 0.5");
  // The refused rule made no dataset: the three are SQ, its derivative and the one histogram.
  EXPECT_EQ(w->GetWorkspace().GetCount(), 3);
  // Cancel makes nothing.
  w->OnCommand(ID_MATH_SMOOTH);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 3);
  // A complex dataset is refused where the operation means nothing for it.
  auto z = std::make_unique<ComplexDataset>(2, "Z", "");
  z->ComputeExtrema();
  w->Plot().AddPlot(w->GetWorkspace().Add(std::move(z)));
  w->OnCommand(ID_MATH_AREA);
  EXPECT_EQ(m_services.boxes.back(), "Area: not defined for a complex dataset");
  // Conjugation is accepted for the dataset that area refused.
  w->OnCommand(ID_COMPLEX_CONJUGATE);
  EXPECT_EQ(m_services.panes[0], "Z conjugated");
}

TEST_F(DatasetCommandsTest, InPlaceOperationsJoinPruneAndTheResamplingQuestion) {
  auto w = Start();
  Dataset* a = Add(*w, {{2, 20}, {0, 0}, {1, 10}}, "A");
  // Sort and swap change the dataset itself, so the pointer to it stays valid and the workspace
  // still holds one dataset.
  w->OnCommand(ID_MATH_SORT);
  EXPECT_EQ(Points(a), (std::vector<std::pair<float, float>>{{0, 0}, {1, 10}, {2, 20}}));
  EXPECT_EQ(w->GetWorkspace().GetCount(), 1);
  w->OnCommand(ID_MATH_SWAP);
  EXPECT_EQ(Points(a), (std::vector<std::pair<float, float>>{{0, 0}, {10, 1}, {20, 2}}));
  // Index 1 is the largest x: after the swap the former y values, up to 20, lie along x.
  EXPECT_EQ(w->Plot().CurrentWindow()[1], 20.0f);  // the view was reset to the new extent
  // Join: the active dataset, then the second.
  Add(*w, {{30, 3}}, "B");
  w->Plot().List().SetSecond(w->Plot().List().FindByDataset(a));
  // B is active as the one added last, so its point comes first: x is then 30, 0, 10, 20.
  w->OnCommand(ID_DATA_JOIN);
  EXPECT_EQ(w->Plot().ActiveDataset()->GetName(), "Join of B and A");
  EXPECT_EQ(w->Plot().ActiveDataset()->GetPointCount(), 4);
  m_services.answers = {"visible"};
  w->Plot().PushView(VIEW_CARTESIAN, {5, 25, 0, 3});
  // Of those x only 10 and 20 lie in the view from 5 to 25, so 2 of 4 are kept. The rule's word
  // may be in lower case.
  w->OnCommand(ID_DATA_PRUNE);
  EXPECT_EQ(m_services.panes[0], "Prune of Join of B and A: 2 points kept of 4");
  // x unevenly spaced: the FFT offers to resample; "no" keeps everything as it was.
  Add(*w, {{0, 1}, {1, 0}, {3, 1}}, "U");
  const int count = w->GetWorkspace().GetCount();
  // The question is a dialog like the others: kVerifyNo declines the resampling and kDialogOk
  // accepts it.
  m_services.actions = {[](FakeControls&) { return kVerifyNo; }};
  w->OnCommand(ID_FFT_FORWARD);
  EXPECT_EQ(m_services.boxes.back(), "FFT: x is not evenly spaced");
  EXPECT_EQ(w->GetWorkspace().GetCount(), count);
  m_services.actions = {[](FakeControls&) { return kDialogOk; }};
  w->OnCommand(ID_FFT_FORWARD);
  // The name shows the two steps, as the transform was made from the resampled data and not from U
  // itself.
  EXPECT_EQ(w->Plot().ActiveDataset()->GetName(), "FFT of Resampled U");
  EXPECT_EQ(w->Plot().ActiveDataset()->GetDimension(), 3);
}

// Error bars as read: a negative σ is taken as its size and the import says so; a point whose
// σ is 0 is left out of the weighted fit, said as such (not as a missing value).
TEST_F(DatasetCommandsTest, ErrorsThatAreNoPositiveSigmaAreSaidWhatWasDoneWithThem) {
  auto w = Start();
  TempDir dir;
  // The answer names the columns to read: x from the first, y from the second and errors from the
  // third, marked by the e.
  m_services.answers = {"1 2 3e"};
  w->OpenFile(dir.Write("e.dat", "0 1 0.1\n1 3 0\n2 5 -0.2\n3 7 0.1\n4 nan 0.1\n5 11 0.1\n"));
  // Only the text from the first semicolon on is compared, which is the part that tells what was
  // done with odd values.
  EXPECT_EQ(m_services.panes[0].substr(m_services.panes[0].find(';')),
            "; 1 value missing; 1 negative error taken as its size");
  EXPECT_EQ(w->Plot().ActiveDataset()->Errors().yLow[2], 0.2f);
  // Of the six points the fit leaves out two for different reasons: x = 4 has no y, and x = 1 has
  // an error of 0. Each is counted under its own words.
  w->OnCommand(ID_FIT_LINEAR);
  EXPECT_EQ(m_services.panes[0],
            "Linear fit of " + UpperCase(dir / "e.dat") + ": 500 points; 1 with missing values left out; 1 point with \u03c3 \u2264 0 left out");
}

TEST_F(DatasetCommandsTest, FitsPlotTheirCurveAndReportTheParameters) {
  auto w = Start();
  Add(*w, {{0, 1}, {1, 3}, {2, 5}, {3, 7}}, "L");
  w->OnCommand(ID_EDIT_COPY_FIT_REPORT);
  EXPECT_EQ(m_services.panes[0], "No fit has been made yet.");
  w->OnCommand(ID_FIT_LINEAR);
  const Dataset* curve = w->Plot().ActiveDataset();
  EXPECT_EQ(curve->GetName(), "Linear fit of L");
  EXPECT_EQ(curve->GetPointCount(), FIT_CURVE_POINTS);
  // The index is that of the last y. The curve ends at the data's last x, 3, where 1 + 2 · 3 = 7.
  EXPECT_FLOAT_EQ(curve->GetPoints()[2 * FIT_CURVE_POINTS - 1], 7.0f);
  ASSERT_EQ(m_services.boxes.size(), 1u);  // the report, also the curve's header
  // The text is cut just before the size of the error, which depends on rounding.
  EXPECT_EQ(m_services.boxes[0].substr(0, 25), "y = a0 + a1 x\na0 = 1 +/- ");
  EXPECT_EQ(curve->GetHeader(), m_services.boxes[0]);
  // The correlations (x = 0 … 3: a0 and a1 correlate as −6 / √(14 · 4) = −0.8018), the
  // reduced χ² and the degrees of freedom; and the report on the clipboard.
  EXPECT_NE(curve->GetHeader().find("correlations:\na0  1.0000\na1 -0.8018  1.0000\n"),
            std::string::npos)
      << curve->GetHeader();
  // Four points less two parameters leave 2 degrees of freedom.
  EXPECT_NE(curve->GetHeader().find(", 2 degrees of freedom\nchi^2 = "), std::string::npos);
  EXPECT_NE(curve->GetHeader().find("\n(the errors are scaled by sqrt(reduced chi^2))\n"), std::string::npos);
  // Undone, then another command: the undo's status text does not stay.
  w->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(m_services.panes[0], "Undone: Fit");
  w->OnCommand(ID_SYMBOL_POINT);
  EXPECT_EQ(m_services.panes[0], "");
  // The fit is brought back first, so that its curve and report exist again when the report is
  // copied.
  w->OnCommand(ID_EDIT_REDO);
  w->OnCommand(ID_EDIT_COPY_FIT_REPORT);
  // The clipboard gets the header with one line end added, which the stored header does not have.
  EXPECT_EQ(m_services.clipboardText, curve->GetHeader() + "\n");
  EXPECT_EQ(m_services.panes[0], "Fit report copied to clipboard");
  // The exponential's start values are offered from the data; a bad degree is refused.
  std::vector<std::pair<float, float>> growth;
  // Exact points of 2 · exp(0.5 x), so the fitted curve must end at 2 · exp(1.5) at x = 3.
  for (int i = 0; i < 4; ++i) growth.emplace_back(i, static_cast<float>(2 * std::exp(0.5 * i)));
  Add(*w, growth, "E");
  m_services.answers = {"1,0.4"};
  w->OnCommand(ID_FIT_EXPONENTIAL);
  EXPECT_EQ(m_services.prompts.back(), "Start values A,B:");
  EXPECT_EQ(m_services.boxes.back().substr(0, 15), "y = A exp(B x)\n");
  const Dataset* fitted = w->Plot().ActiveDataset();
  EXPECT_NEAR(fitted->GetPoints()[2 * FIT_CURVE_POINTS - 1], 2 * std::exp(1.5), 1e-4);
  // The degree is checked before the fit: 12 is above the limit of 10.
  m_services.answers = {"12"};
  w->OnCommand(ID_FIT_POLYNOMIAL);
  EXPECT_EQ(m_services.boxes.back(), "Polynomial fit takes a degree from 1 to 10");
  // A formula of the user's: its parameters in the report, refusals named.
  const struct {
    const char* answer;
    const char* box;
  } formulas[] = {
      {"Y=P*exp(K*X); 1,0.4", "Y=P*exp(K*X)\nK = 0.50000"},
      {"Y=P*exp(K*X)", "Y=P*exp(K*X)\nK = 0.50000"},  // start values 1
      {"Y=P*exp(K*X); 1", "Formula fit needs a start value for each of K, P, in that order"},
      {"Y=P*exp(K*X); 1,x", "Fit: "},
      {"Y=exp(K*Y)", "Formula fit takes Y= a formula in X with parameters A, B, …\n"
                     "Expression Compiler Error 2: Y is the result, not a name in the model"},
      {"Y=A*x^2+b", "Formula fit takes Y= a formula in X with parameters A, B, …\n"
                    "Expression Compiler Error 2 at column 9: b is not a name here; the names "
                    "are X and the parameters A to Z\nY=A*x^2+b\n        ^"},
  };
  // Start values go to the parameters in alphabetical order, not in the order of the formula: in
  // Y=P*exp(K*X) the answer 1,0.4 means K = 1 and P = 0.4.
  for (const auto& f : formulas) {
    m_services.answers = {f.answer};
    w->OnCommand(ID_FIT_FORMULA);
    // Just the start of the message is compared, so the remaining digits and the wording after it
    // are left open.
    EXPECT_EQ(m_services.boxes.back().substr(0, std::strlen(f.box)), f.box) << f.answer;
  }
}

// A formula fit's further words: residuals and the 95 % band as datasets, only the points in
// view, weights from the second dataset; anything else is refused.
TEST_F(DatasetCommandsTest, AFormulaFitMakesResidualsAndBandsAndTakesWeightsAndTheView) {
  auto w = Start();
  std::vector<std::pair<float, float>> decay;
  // The small alternating error keeps the fit from being exact. With exact data the residuals and
  // the bands' width would vanish, and the strict comparisons below could not hold.
  for (int i = 0; i < 20; ++i)
    decay.emplace_back(i, static_cast<float>(3 * std::exp(-0.3 * i) + (i % 2 ? 0.01 : -0.01)));
  Dataset* data = Add(*w, decay, "D");
  m_services.answers = {"Y=A*exp(-B*X); 1,0.1; residuals bands"};
  w->OnCommand(ID_FIT_FORMULA);
  // The data, the two bands, the residuals and the curve, added in that order. The curve comes
  // last so that it ends up active.
  ASSERT_EQ(w->GetWorkspace().GetCount(), 5);
  const Dataset* upper = w->GetWorkspace().GetAt(1);
  const Dataset* lower = w->GetWorkspace().GetAt(2);
  const Dataset* residuals = w->GetWorkspace().GetAt(3);
  const Dataset* curve = w->GetWorkspace().GetAt(4);
  EXPECT_EQ(w->Plot().ActiveDataset(), curve);
  EXPECT_EQ(upper->GetName(), "Upper 95% band of D");
  EXPECT_EQ(w->Plot().List().FindByDataset(upper)->m_penStyle, PenStyle::Dot);  // drawn dotted
  EXPECT_EQ(w->Plot().List().FindByDataset(lower)->m_penStyle, PenStyle::Dot);
  EXPECT_EQ(w->Plot().List().FindByDataset(curve)->m_penStyle, PenStyle::Solid);
  EXPECT_EQ(residuals->GetName(), "Residuals of D");
  ASSERT_EQ(residuals->GetPointCount(), 20);
  double a = 0, b = 0;
  // %*g reads the error without storing it and is not counted, so a full match returns 2.
  ASSERT_EQ(std::sscanf(curve->GetHeader().c_str(), "Y=A*exp(-B*X)\nA = %lg +/- %*g\nB = %lg", &a,
                        &b), 2);
  // A residual is the data minus the model. It is recomputed from the parameters as printed, which
  // ties the report to the dataset made.
  for (int i = 0; i < 20; ++i)
    EXPECT_NEAR(residuals->GetPoints()[2 * i + 1], decay[i].second - a * std::exp(-b * i), 1e-6);
  for (int i = 0; i < FIT_CURVE_POINTS; ++i) {
    const float f = curve->GetPoints()[2 * i + 1];
    EXPECT_GT(upper->GetPoints()[2 * i + 1], f);
    EXPECT_LT(lower->GetPoints()[2 * i + 1], f);
    // The band lies equally far above and below the curve, up to float rounding.
    EXPECT_NEAR(upper->GetPoints()[2 * i + 1] - f, f - lower->GetPoints()[2 * i + 1], 1e-5);
  }
  // The points in view: x from 0 to 9.5 holds ten of them.
  m_services.answers = {"0,,9.5", "Y=A*exp(-B*X); 1,0.1; visible"};
  // The fit before left its curve active, so the data has to be chosen again or the curve itself
  // would be fitted.
  w->Plot().List().SetActive(w->Plot().List().FindByDataset(data));
  // Takes the first of the two queued answers and sets the view; the fit command then takes the
  // second. The points x = 0 to 9 lie within 9.5, hence 10.
  w->OnCommand(ID_PLOT_EXTREMA);
  w->OnCommand(ID_FIT_FORMULA);
  EXPECT_NE(m_services.boxes.back().find(", 10 points"), std::string::npos) << m_services.boxes.back();
  // Equal weights give the unweighted fit; a second dataset of another length is refused.
  std::vector<std::pair<float, float>> sigma(20, {0, 0.5f});
  // Each y is 0.5, and that is the column weights are read from. The x values, all 0, play no part
  // in the result.
  const Dataset* weights = Add(*w, sigma, "S");
  w->Plot().List().SetActive(w->Plot().List().FindByDataset(data));
  w->Plot().List().SetSecond(w->Plot().List().FindByDataset(weights));
  m_services.answers = {"Y=A*exp(-B*X); 1,0.1; weighted"};
  w->OnCommand(ID_FIT_FORMULA);
  double aw = 0, bw = 0;
  ASSERT_EQ(std::sscanf(w->Plot().ActiveDataset()->GetHeader().c_str(),
                        "Y=A*exp(-B*X)\nA = %lg +/- %*g\nB = %lg", &aw, &bw), 2);
  // A common σ scales every term of the sum of squares alike, so its minimum stays where it was,
  // up to the solver's rounding.
  EXPECT_NEAR(aw, a, 1e-7 * a);
  EXPECT_NEAR(bw, b, 1e-7 * b);
  const Dataset* shorter = Add(*w, {{0, 1}}, "T");
  w->Plot().List().SetActive(w->Plot().List().FindByDataset(data));
  w->Plot().List().SetSecond(w->Plot().List().FindByDataset(shorter));
  // The first answer fails on the length of the second dataset, the second on an unknown word, so
  // the last two messages are checked in that order.
  for (const char* answer : {"Y=A*exp(-B*X); 1,0.1; weighted", "Y=A*exp(-B*X); 1,0.1; twice"}) {
    m_services.answers = {answer};
    w->OnCommand(ID_FIT_FORMULA);
  }
  EXPECT_EQ(m_services.boxes[m_services.boxes.size() - 2],
            "A weighted fit takes the σ of each point from the second dataset's y: it must "
            "have as many points as the fitted one");
  EXPECT_EQ(m_services.boxes.back(),
            "Formula fit takes, after its start values, visible, weighted, residuals or bands");
}

TEST_F(DatasetCommandsTest, AnOperationOutOfMemorySaysSoAndChangesNothing) {
  auto w = Start();
  Dataset* a = Add(*w, {{2, 4}, {0, 0}, {1, 1}, {3, 9}}, "A");
  Dataset* b = Add(*w, {{3, 1}, {1, 2}, {2, 3}}, "B");
  w->Plot().List().SetActive(w->Plot().List().FindByDataset(a));
  w->Plot().List().SetSecond(w->Plot().List().FindByDataset(b));
  const auto before = Points(a);
  // The failure is switched on just around the work. Prompts before it and the message after it
  // still allocate normally, so the window can report what happened.
  m_services.aroundWork = [](const std::function<void()>& work) {
    g_allocationsFail = true;
    work();
    g_allocationsFail = false;
  };
  const struct {
    int id;
    const char* answer;
    const char* box;
  } cases[] = {
      {ID_MATH_DERIV, nullptr, "Deriv: not enough memory for the result"},
      {ID_MATH_SORT, nullptr, "Sort: not enough memory for the result"},
      {ID_MATH_SMOOTH, "3", "Smooth: not enough memory for the result"},
      {ID_FIT_FORMULA, "Y=P*X+K; 1,0", "Fit: not enough memory for the result"},
      {ID_EDIT_COPY_DATA, nullptr, "Copy: not enough memory for the result"},
      {ID_ARITH_ADD, nullptr, "Data set arithmetic failed!"},  // its own failure
  };
  for (const auto& c : cases) {
    if (c.answer) m_services.answers = {c.answer};
    m_services.boxes.clear();
    w->OnCommand(c.id);
    // Exactly one message: a failure must not be reported both by the operation and by its caller.
    ASSERT_EQ(m_services.boxes.size(), 1u) << c.box;
    EXPECT_EQ(m_services.boxes[0], c.box);
  }
  m_services.aroundWork = nullptr;
  EXPECT_EQ(w->GetWorkspace().GetCount(), 2);
  // Sort works in place, so running out of memory must strike before it has moved a point.
  EXPECT_EQ(Points(a), before);
  EXPECT_FALSE(m_services.clipboardText.has_value());
  // The failed commands must leave no step behind, or an undo here would seem to work while
  // changing nothing.
  w->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(m_services.panes[0], "Nothing to undo.");
}

TEST_F(DatasetCommandsTest, OperationsRunBesideTheWindowAndAStopChangesNothing) {
  auto w = Start();
  Dataset* a = Add(*w, {{2, 4}, {0, 0}, {1, 1}, {3, 9}}, "A");
  const auto before = Points(a);
  // Each stoppable run finds its stop already requested.
  m_services.stopAtOnce = true;  // as Esc or Cancel pressed at once
  const struct {
    int id;
    const char* answer;
    const char* operation;
  } stopped[] = {
      {ID_MATH_DERIV, nullptr, "Deriv"},        {ID_MATH_AREA, nullptr, "Area"},
      {ID_MATH_BIN, "2", "Bin"},                {ID_MATH_SORT, nullptr, "Sort"},
      {ID_MATH_SMOOTH, "3", "Smooth"},          {ID_FFT_POWER, nullptr, "Power spectrum"},
      {ID_FIT_LINEAR, nullptr, "Fit"},          {ID_FIT_EXPONENTIAL, "1,0.4", "Fit"},
      {ID_FIT_FORMULA, "Y=P*X+K; 1,0", "Fit"},
  };
  for (const auto& op : stopped) {
    if (op.answer) m_services.answers = {op.answer};
    const int runs = m_services.stoppableRuns;
    w->OnCommand(op.id);
    // Counting the runs shows that the operation did go through the stoppable path and did not
    // just finish at once in the window.
    EXPECT_EQ(m_services.stoppableRuns, runs + 1) << op.operation;
    EXPECT_EQ(m_services.panes[0], std::string(op.operation) + ": stopped; nothing was changed");
  }
  // Arithmetic too: with x out of order, each point searches all of the other dataset.
  Dataset* b = Add(*w, {{3, 1}, {1, 2}, {2, 3}}, "B");
  w->Plot().List().SetActive(w->Plot().List().FindByDataset(a));
  w->Plot().List().SetSecond(w->Plot().List().FindByDataset(b));
  w->OnCommand(ID_ARITH_ADD);
  EXPECT_EQ(m_services.panes[0], "Sum: stopped; nothing was changed");
  // A stop is the user's wish and not an error, so it is told in the status pane without a message
  // box.
  EXPECT_TRUE(m_services.boxes.empty());
  EXPECT_EQ(w->GetWorkspace().GetCount(), 2);
  EXPECT_EQ(Points(a), before);
  w->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(m_services.panes[0], "Nothing to undo.");
  // The same commands now run through, which shows that the stops left nothing behind that blocks
  // them.
  m_services.stopAtOnce = false;
  w->OnCommand(ID_ARITH_ADD);
  EXPECT_EQ(m_services.panes[0], "Sum of A and B");
  // The sum became the active dataset, so A is chosen again before it is sorted.
  w->Plot().List().SetActive(w->Plot().List().FindByDataset(a));
  w->OnCommand(ID_MATH_SORT);
  EXPECT_EQ(m_services.panes[0], "A sorted by x");
  EXPECT_EQ(Points(a), (std::vector<std::pair<float, float>>{{0, 0}, {1, 1}, {2, 4}, {3, 9}}));
}

TEST_F(DatasetCommandsTest, CopyDataAndPasteGoThroughTheClipboardAsText) {
  auto w = Start();
  // The values are picked to test the text: 0.1f has no short exact form, NAN is a missing value,
  // and -4e-7f needs an exponent.
  Add(*w, {{0.1f, 1}, {2, NAN}, {3, -4e-7f}}, "C");
  m_services.stopAtOnce = true;  // Cancel: the clipboard keeps what it held
  w->OnCommand(ID_EDIT_COPY_DATA);
  EXPECT_FALSE(m_services.clipboardText);
  EXPECT_EQ(m_services.panes[0], "Copy stopped; the clipboard is as it was.");
  m_services.stopAtOnce = false;
  w->OnCommand(ID_EDIT_COPY_DATA);
  // Nine significant digits are enough to give back any float exactly, so 0.1f is written as
  // 0.100000001 and reads back unchanged.
  EXPECT_EQ(m_services.clipboardText, "0.100000001\t1\n2\tnan\n3\t-4.00000005e-07\n");
  EXPECT_EQ(m_services.panes[0], "C copied to clipboard as text");
  // Read back with the data reader's rules: the same values, a new dataset.
  w->OnCommand(ID_EDIT_PASTE);
  ASSERT_EQ(w->GetWorkspace().GetCount(), 2);
  const Dataset* pasted = w->Plot().ActiveDataset();
  EXPECT_EQ(pasted->GetName(), "Pasted");
  EXPECT_EQ(m_services.panes[0], "3 points read from Pasted; 1 value missing");
  // Index 5 is the y of the third point; the comparison is exact because nothing is lost through
  // the text.
  EXPECT_EQ(pasted->GetPoints()[5], -4e-7f);
  // Cells copied from a spreadsheet: a names row, tabs, decimal commas after semicolons.
  m_services.clipboardText = "time;volt\n0,5;1,25\n1,5;2,5\n";
  w->OnCommand(ID_EDIT_PASTE);
  // With semicolons between the fields the comma is a decimal sign, so the second row's 2,5 is
  // read as 2.5. The row of names makes no point.
  EXPECT_EQ(w->Plot().ActiveDataset()->GetPoints()[3], 2.5f);
  m_services.clipboardText = " \n";
  // White space alone counts as no text.
  w->OnCommand(ID_EDIT_PASTE);
  EXPECT_EQ(m_services.boxes.back(), "The clipboard holds no text to read.");
}

TEST_F(DatasetCommandsTest, UndoAndRedoPutTheWorkspaceBackStepByStep) {
  auto w = Start();
  Dataset* a = Add(*w, {{1, 10}, {0, 20}, {2, 30}}, "A");
  const auto original = Points(a);
  // A formula that stops halfway (x = 0 at the second point) is undone whole.
  m_services.answers = {"Y=Y*2/X"};
  w->OnCommand(ID_MATH_EXPRESSION);
  // The first point becomes 10 · 2 / 1 = 20 and the second divides by 0, where the formula stops.
  // The change made so far is still one undo step.
  EXPECT_NE(Points(a), original);
  w->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(Points(a), original);
  EXPECT_EQ(m_services.panes[0], "Undone: Expression");
  w->OnCommand(ID_EDIT_REDO);
  // Redo restores the state the command had left, halfway as it was: 20 computed at the first
  // point, and the second point's own 20 untouched.
  EXPECT_EQ(Points(a)[0].second, 20.0f);
  EXPECT_EQ(Points(a)[1].second, 20.0f);  // the division stopped here, as it did
  w->OnCommand(ID_EDIT_UNDO);
  // A made dataset goes and comes back (the same one); a deleted one returns to its place.
  w->OnCommand(ID_MATH_SORT);
  w->OnCommand(ID_MATH_DERIV);
  const Dataset* deriv = w->Plot().ActiveDataset();
  w->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 1);
  w->OnCommand(ID_EDIT_REDO);
  ASSERT_EQ(w->GetWorkspace().GetCount(), 2);
  // Redo puts the same object back and does not compute a new one, so pointers held by other steps
  // stay good.
  EXPECT_EQ(w->GetWorkspace().GetAt(1), deriv);
  w->Plot().List().SetActive(w->Plot().List().FindByDataset(a));
  w->OnCommand(ID_DATA_DELETE);
  EXPECT_EQ(w->GetWorkspace().GetAt(0), deriv);
  w->OnCommand(ID_EDIT_UNDO);
  // Undoing the deletion restores the position as well: A goes back before the derivative and not
  // to the end.
  EXPECT_EQ(w->GetWorkspace().GetAt(0), a);
  EXPECT_EQ(w->Plot().List().Count(), 2);
  // File New, undone: everything is back. Then a new command cuts off what was undone.
  w->OnCommand(ID_FILE_NEW);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 0);
  w->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 2);
  // File New replaced the undone deletion as the next step, so after undoing it the step before is
  // the derivative.
  w->OnCommand(ID_EDIT_UNDO);  // before Deriv
  EXPECT_EQ(w->GetWorkspace().GetCount(), 1);
  m_services.answers = {"0,1,1"};
  // A new command drops the steps that could have been redone, here the derivative and File New.
  w->OnCommand(ID_MATH_TEMPLATE);
  w->OnCommand(ID_EDIT_REDO);
  EXPECT_EQ(m_services.panes[0], "Nothing to redo.");
  // Sort undone restores the order the file had.
  while (w->History().Size() > 0 && m_services.panes[0] != "Nothing to undo.")
    w->OnCommand(ID_EDIT_UNDO);
  // The loop ends on the message because the history keeps undone steps, so its size alone does
  // not show that the start is reached.
  EXPECT_EQ(Points(a), original);
  // Commands that change nothing leave no step.
  const std::size_t steps = w->History().Size();
  // The answers are used up, so the prompt is cancelled and the history must not grow.
  w->OnCommand(ID_MATH_SMOOTH);  // Cancel
  EXPECT_EQ(w->History().Size(), steps);
}

TEST_F(DatasetCommandsTest, LargeDatasetsKeepTheirUndoPointsInATemporaryFile) {
  // The spilled points go to a file in the cache directory, so it is pointed at the test's
  // temporary one and the user's own stays untouched.
  setenv("XDG_CACHE_HOME", ::testing::TempDir().c_str(), 1);
  auto w = Start();
  w->SetUndoSpillBytes(0);  // every dataset counts as large
  Dataset* a = Add(*w, {{1, 10}, {0, 20}, {2, 30}}, "A");
  const auto original = Points(a);
  m_services.answers = {"Y=Y*2"};
  w->OnCommand(ID_MATH_EXPRESSION);
  const auto doubled = Points(a);
  w->OnCommand(ID_MATH_SORT);
  const auto sorted = Points(a);
  // If a command had changed nothing, the comparisons after undo and redo would pass without
  // proving anything.
  ASSERT_NE(doubled, original);
  ASSERT_NE(sorted, doubled);
  w->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(Points(a), doubled);
  w->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(Points(a), original);
  // Index 3 is the largest y. The extrema have to return together with the points, or the view
  // would still be scaled for 60.
  EXPECT_EQ(a->GetExtrema()[3], 30.0f);
  // Two steps forward from the start need both spilled states, so going back must not have used
  // them up.
  w->OnCommand(ID_EDIT_REDO);
  w->OnCommand(ID_EDIT_REDO);
  EXPECT_EQ(Points(a), sorted);
  EXPECT_EQ(m_services.panes[0], "Redone: Sort");
  // A formula that changes nothing leaves no step, spilled or not.
  const std::size_t steps = w->History().Size();
  m_services.answers = {"Y=Y"};
  w->OnCommand(ID_MATH_EXPRESSION);
  // A formula that leaves each y as it was must be recognised by comparing with the spilled points
  // too.
  EXPECT_EQ(w->History().Size(), steps);
}

TEST_F(DatasetCommandsTest, UndoMemoryIsBoundedAndATooBigChangeIsAskedFirst) {
  auto w = Start();
  w->SetUndoBudget(300);
  // 40 points of two 4-byte floats are 320 bytes, just above the budget of 300, so the earlier
  // points cannot be kept.
  Dataset* a = Add(*w, std::vector<std::pair<float, float>>(40, {1, 2}), "BIG");  // 320 bytes
  m_services.actions = {[](FakeControls&) { return kDialogCancel; }};
  m_services.answers = {"Y=0"};
  w->OnCommand(ID_MATH_EXPRESSION);
  // The question comes before the work, while declining can still leave the data as it is.
  EXPECT_EQ(m_services.dialogs.back(), "VerifyDialog");
  EXPECT_EQ(Points(a)[0].second, 2.0f);  // declined: nothing ran
  m_services.actions = {[](FakeControls&) { return kDialogOk; }};
  m_services.answers = {"Y=0"};
  w->OnCommand(ID_MATH_EXPRESSION);
  EXPECT_EQ(Points(a)[0].second, 0.0f);
  // The change was accepted without a way back, so no step may be recorded that could not be
  // undone.
  EXPECT_EQ(w->History().Size(), 0u);  // ran, and cannot be undone
  // The same for a dataset whose earlier points would wait on disk: the disk's budget counts.
  setenv("XDG_CACHE_HOME", ::testing::TempDir().c_str(), 1);
  // The first limit is for memory and is now ample; the second, 300 bytes, is for the disk. With
  // the spill size at 0 the points would go to disk, where 320 bytes are again too many.
  w->SetUndoBudget(std::size_t(1) << 30, 300);
  w->SetUndoSpillBytes(0);
  const std::size_t asked = m_services.dialogs.size();
  m_services.actions = {[](FakeControls&) { return kDialogCancel; }};
  m_services.answers = {"Y=5"};
  w->OnCommand(ID_MATH_EXPRESSION);
  // One more dialog means that the disk's limit led to the question, as memory had room enough.
  EXPECT_EQ(m_services.dialogs.size(), asked + 1);
  EXPECT_EQ(Points(a)[0].second, 0.0f);  // declined
}
