// The metafile encoder's record stream, read back word by word.
#include "plot/WmfSurface.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <filesystem>

#include "TempDir.h"
#include "platform/PlotImage.h"
#include "plot/PlotState.h"
#include "plot/RecordingSurface.h"

using namespace torven;

namespace {

struct Record {
  std::uint16_t function;
  std::vector<std::uint16_t> params;
  bool operator==(const Record&) const = default;
};

void PrintTo(const Record& r, std::ostream* os) {
  *os << std::hex << "{" << r.function << ":";
  for (std::uint16_t p : r.params) *os << " " << p;
  *os << "}";
}

std::uint16_t WordAt(const std::vector<std::uint8_t>& b, std::size_t i) {
  return static_cast<std::uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
}

// The records after the 9-word header, checking every size field on the way.
std::vector<Record> Records(const std::vector<std::uint8_t>& bytes, std::uint16_t* objects) {
  std::vector<Record> records;
  EXPECT_EQ(bytes.size() % 2, 0u);
  const std::size_t words = bytes.size() / 2;
  EXPECT_EQ(WordAt(bytes, 1), 9);
  EXPECT_EQ(WordAt(bytes, 2), 0x0300);
  EXPECT_EQ(WordAt(bytes, 3) | (WordAt(bytes, 4) << 16), words);
  *objects = WordAt(bytes, 5);
  std::uint32_t largest = 0;
  for (std::size_t i = 9; i < words;) {
    const std::uint32_t size = WordAt(bytes, i) | (WordAt(bytes, i + 1) << 16);
    EXPECT_GE(size, 3u);
    if (size < 3 || i + size > words) break;
    largest = std::max(largest, size);
    Record r{WordAt(bytes, i + 2), {}};
    for (std::size_t k = 3; k < size; ++k) r.params.push_back(WordAt(bytes, i + k));
    records.push_back(r);
    i += size;
  }
  EXPECT_EQ(WordAt(bytes, 6) | (WordAt(bytes, 7) << 16), largest);
  return records;
}

}  // namespace

TEST(WmfSurface, RecordsOfASmallDrawing) {
  RecordingSurface screen;
  WmfSurface wmf(screen, Rect{0, 0, 200, 100}, 96);
  wmf.SelectPen(Pen{PenStyle::Dot, 1, Rgb(255, 0, 0)});
  wmf.MoveTo(1, 2);
  wmf.LineTo(30, -4);
  wmf.SetPixel(5, 6, Rgb(1, 2, 3));
  wmf.IntersectClipRect(Rect{10, 20, 110, 90});
  wmf.SelectFont(Font{120, "Liberation Mono"});
  wmf.TextOut(7, 8, "abc");
  wmf.RemoveClip();
  wmf.Ellipse(1, 2, 3, 4);
  std::uint16_t objects = 0;
  const std::vector<Record> got = Records(wmf.Finish(), &objects);

  std::vector<std::uint16_t> font = {static_cast<std::uint16_t>(-16), 0, 0, 0, 400, 0, 0, 0, 0};
  const std::string face("Liberation Mono", 16);  // 15 letters and the NUL
  for (std::size_t i = 0; i < face.size(); i += 2)
    font.push_back(static_cast<std::uint16_t>(face[i] | (face[i + 1] << 8)));
  const std::vector<Record> expected = {
      {0x020B, {0, 0}},                   // SETWINDOWORG y, x
      {0x020C, {100, 200}},               // SETWINDOWEXT
      {0x0102, {1}},                      // SETBKMODE transparent
      {0x012E, {0}},                      // SETTEXTALIGN
      {0x0209, {0, 0}},                   // SETTEXTCOLOR black
      {0x02FA, {0, 1, 0, 0, 0}},          // the default pen as object 0
      {0x012D, {0}},
      {0x02FC, {0, 0xFFFF, 0xFF, 0}},     // the white brush as object 1
      {0x012D, {1}},
      {0x02FA, {2, 1, 0, 0x00FF, 0}},     // the red dotted pen takes index 2 …
      {0x012D, {2}},
      {0x01F0, {0}},                      // … and the old pen goes
      {0x0214, {2, 1}},                   // MOVETO y, x
      {0x0213, {static_cast<std::uint16_t>(-4), 30}},
      {0x041F, {0x0201, 0x0003, 6, 5}},   // SETPIXEL colour, y, x
      {0x001E, {}},                       // SAVEDC before the clip
      {0x0416, {90, 110, 20, 10}},        // INTERSECTCLIPRECT bottom, right, top, left
      {0x02FB, font},                     // a 12-point font at 96 dpi: 16 pixels
      {0x012D, {0}},
      {0x0521, {3, 'a' | ('b' << 8), 'c', 8, 7}},  // TEXTOUT
      {0x0127, {static_cast<std::uint16_t>(-1)}},  // RESTOREDC, then the objects again
      {0x012D, {2}},
      {0x012D, {1}},
      {0x012D, {0}},
      {0x0418, {4, 3, 2, 1}},             // ELLIPSE bottom, right, top, left
      {0x0000, {}},                       // EOF
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(objects, 3);
  // Metrics come from the attribute surface, with the font selected there too.
  EXPECT_EQ(screen.Calls("SelectFont").size(), 1u);
}

TEST(WmfSurface, AFinerGridScalesTheLayoutButNotDevicePixels) {
  // Four units a layout pixel: coordinates, the window, solid pens and fonts of the layout
  // are four times larger; a dotted pen stays one unit wide; a layout pixel is a filled
  // square. Between Begin- and EndDevicePixels coordinates are the grid's own, and the pen
  // is made again at each change, so the same Pen means the same width in pixels.
  RecordingSurface screen;
  WmfSurface wmf(screen, Rect{0, 0, 200, 100}, 96, 4);
  EXPECT_EQ(wmf.PixelScale(), 4);
  wmf.SelectPen(Pen{PenStyle::Solid, 2, 0});
  wmf.MoveTo(1, 2);
  wmf.LineTo(3, 4);
  wmf.SelectPen(Pen{PenStyle::Dot, 1, 0});
  wmf.SelectPen(Pen{PenStyle::Solid, 2, 0});
  wmf.SetPixel(5, 6, Rgb(1, 2, 3));
  wmf.BeginDevicePixels(Rect{40, 40, 400, 200});
  wmf.MoveTo(41, 42);
  wmf.LineTo(43, 44);
  wmf.FillPixels(Rect{50, 60, 52, 63}, Rgb(1, 2, 3));
  wmf.EndDevicePixels();
  wmf.SelectFont(Font{120, "Liberation Mono"});
  wmf.TextOut(7, 8, "a");
  std::uint16_t objects = 0;
  std::vector<Record> got = Records(wmf.Finish(), &objects);
  // Only the records that carry coordinates and sizes.
  std::erase_if(got, [](const Record& r) {
    return r.function == 0x012D || r.function == 0x01F0 || r.function == 0x0102 || r.function == 0x012E ||
           r.function == 0x0209 || r.function == 0x02FC || r.function == 0x001E || r.function == 0x0127;
  });
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().function, 0);
  got.pop_back();
  constexpr std::uint16_t kNull = 5;  // the pen style that draws nothing
  const std::vector<Record> expected = {
      {0x020B, {0, 0}},                    // SETWINDOWORG
      {0x020C, {400, 800}},                // SETWINDOWEXT in units
      {0x02FA, {0, 4, 0, 0, 0}},           // the default pen, a pixel wide
      {0x02FA, {0, 8, 0, 0, 0}},           // two pixels wide
      {0x0214, {8, 4}},                    // MOVETO
      {0x0213, {16, 12}},                  // LINETO
      {0x02FA, {2, 1, 0, 0, 0}},           // dotted: one unit
      {0x02FA, {0, 8, 0, 0, 0}},
      {0x02FA, {kNull, 0, 0, 0, 0}},       // a pixel: a square without outline …
      {0x041B, {29, 25, 24, 20}},          // … RECTANGLE bottom, right, top, left: 20 to 24 and 24 to 28
      {0x02FA, {0, 2, 0, 0, 0}},           // device pixels: the pen made again, 2 units
      {0x0416, {200, 400, 40, 40}},        // the clip as given
      {0x0214, {42, 41}},
      {0x0213, {44, 43}},
      {0x02FA, {kNull, 0, 0, 0, 0}},
      {0x041B, {64, 53, 60, 50}},          // (right and bottom one more than the area)
      {0x02FA, {0, 8, 0, 0, 0}},           // the layout again
  };
  ASSERT_GE(got.size(), expected.size() + 2);
  EXPECT_EQ(std::vector<Record>(got.begin(), got.begin() + expected.size()), expected);
  // The font: 16 pixels tall, 64 units; the text at the layout's point times four.
  EXPECT_EQ(got[expected.size()].function, 0x02FB);
  EXPECT_EQ(static_cast<std::int16_t>(got[expected.size()].params[0]), -64);
  EXPECT_EQ(got[expected.size() + 1], (Record{0x0521, {1, 'a', 32, 28}}));
}

TEST(WmfSurface, ObjectsReplacedWhileClippedGoAfterTheClip) {
  RecordingSurface screen;
  WmfSurface wmf(screen, Rect{0, 0, 10, 10}, 96);
  wmf.IntersectClipRect(Rect{0, 0, 5, 5});
  wmf.SelectPen(Pen{PenStyle::Solid, 1, Rgb(0, 0, 255)});
  wmf.RemoveClip();
  std::uint16_t objects = 0;
  const std::vector<Record> got = Records(wmf.Finish(), &objects);
  std::vector<std::uint16_t> order;
  for (const Record& r : got)
    if (r.function == 0x01F0 || r.function == 0x0127) order.push_back(r.function);
  // The default pen is deleted only after RESTOREDC: the saved state referred to it.
  EXPECT_EQ(order, (std::vector<std::uint16_t>{0x0127, 0x01F0}));
}

namespace {
// The line y = x over 0 … 1000, zoomed to a hundredth of a unit around 500.
struct ZoomedLine {
  ZoomedLine() : data(1001, "LIN", "") {
    for (int i = 0; i <= 1000; ++i) data.GetPoints()[2 * i] = data.GetPoints()[2 * i + 1] = i;
    data.ComputeExtrema();
    state.AddPlot(&data);
    state.PushView(VIEW_CARTESIAN, {499.995f, 500.005f, 499.995f, 500.005f});
  }
  RealDataset data;
  PlotState state;
};
}  // namespace

TEST(WmfSurface, ZoomedPlotsStayInsideThePictureAndRunTheRightWay) {
  ZoomedLine zoomed;
  const Rect box{0, 0, 640, 480};
  auto metafile = NewScreenMetafile(box);
  zoomed.state.Layout(box, &metafile->Drawing());  // as File Save lays it out
  zoomed.state.Draw(metafile->Drawing());
  // Coordinates are of a grid four times finer than the layout's pixels.
  const int g = metafile->UnitsPerPixel();
  ASSERT_EQ(g, 4);
  const Rect layout = zoomed.state.CurrentView()->m_rect;
  const Rect plot{layout.left * g, layout.top * g, layout.right * g, layout.bottom * g};
  std::uint16_t objects;
  const auto records = Records(metafile->Finish(), &objects);
  auto s16 = [](std::uint16_t w) { return static_cast<int>(static_cast<std::int16_t>(w)); };
  int lines = 0, texts = 0, pixels = 0;
  Point at{};
  bool inItems = false;  // after the clip to the plot rectangle
  for (const Record& r : records) {
    if (r.function == 0x0416) inItems = true;
    if (r.function == 0x041F) ++pixels;
    if (r.function == 0x0214) at = {s16(r.params[1]), s16(r.params[0])};
    if (r.function == 0x0213) {
      const Point to{s16(r.params[1]), s16(r.params[0])};
      EXPECT_TRUE(to.x >= -16 * g && to.x <= 656 * g && to.y >= -16 * g && to.y <= 496 * g)
          << to.x << "," << to.y;
      if (inItems) {
        ++lines;
        EXPECT_TRUE(InRect({plot.left, plot.top, plot.right + g, plot.bottom + g}, to));
        EXPECT_GT(to.x, at.x);  // y = x runs up and to the right
        EXPECT_LT(to.y, at.y);
      }
      at = to;
    }
    if (r.function == 0x0521) {
      ++texts;
      const std::size_t n = r.params[0], words = 1 + (n + 1) / 2;
      const int y = s16(r.params[words]), x = s16(r.params[words + 1]);
      EXPECT_TRUE(x >= 0 && x < 640 * g && y >= 0 && y < 480 * g) << "label at " << x << "," << y;
    }
  }
  EXPECT_GT(lines, 0);
  EXPECT_GT(texts, 4);
  EXPECT_EQ(pixels, 0) << "grid lines are dotted lines, not pixels";
}

TEST(PlotImage, SvgIsClippedToThePlotAndSmall) {
  ZoomedLine zoomed;
  zoomed.state.PushView(VIEW_CARTESIAN, {400, 600, 400, 450});  // the line leaves at the top
  TempDir dir;
  ASSERT_EQ(RenderPlotToFile(zoomed.state, dir / "z.svg", {400, 300, 96}).message, "");
  const Rect plot = zoomed.state.CurrentView()->m_rect;
  QSvgRenderer svg(QString::fromStdString(dir / "z.svg"));
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  svg.render(&painter);
  painter.end();
  int blueInside = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const QColor c = image.pixelColor(x, y);
      if (!(c.blue() > 200 && c.red() < 80 && c.green() < 80)) continue;  // not the blue line
      const bool inside = x >= plot.left - 1 && x <= plot.right + 1 && y >= plot.top - 1 &&
                          y <= plot.bottom + 1;
      if (inside) ++blueInside;
      else ADD_FAILURE() << "blue at " << x << "," << y << " outside the plot";
    }
  EXPECT_GT(blueInside, 20);
  EXPECT_LT(std::filesystem::file_size(dir / "z.svg"), 40000u);
}
