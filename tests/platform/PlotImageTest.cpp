// Plots render to PNG, SVG and PDF: reference pictures, resolutions, palettes, failures.
#include "platform/PlotImage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "TempDir.h"
#include "app/Output.h"
#include "platform/QtSurface.h"
#include "plot/PlotState.h"

using namespace torven;

TEST(PlotImage, AReferencePlotRendersAsItDid) {
  auto line = std::make_unique<RealDataset>(101, "SINE", "");
  auto dots = std::make_unique<RealDataset>(21, "DOTS", "");
  for (int i = 0; i <= 100; ++i) {
    line->GetPoints()[2 * i] = i * 0.1f;
    line->GetPoints()[2 * i + 1] = std::sin(i * 0.1f);
  }
  for (int i = 0; i <= 20; ++i) {
    dots->GetPoints()[2 * i] = i * 0.5f;
    dots->GetPoints()[2 * i + 1] = std::cos(i * 0.5f) * 0.5f;
  }
  line->ComputeExtrema();
  dots->ComputeExtrema();
  TempDir dir;
  for (bool polar : {false, true}) {
    PlotState state;
    state.AddPlot(line.get());
    state.AddPlotWithSymbol(dots.get(), 'p');
    state.FitHome();
    if (polar) state.SwitchToPolar();
    std::string out = dir / "plot.png";
      ASSERT_EQ(RenderPlotToFile(state, out, {480, 360, 96}).message, "");
    std::string reference = std::string(TORVEN_SOURCE_DIR) + "/tests/data/reference/" +
                            (polar ? "plot_polar_reference.png" : "plot_reference.png");
    if (std::getenv("TORVEN_UPDATE_REFERENCE")) QImage(QString::fromStdString(out)).save(QString::fromStdString(reference));
    QImage got(QString::fromStdString(out)), expected(QString::fromStdString(reference));
    ASSERT_FALSE(expected.isNull()) << reference;
    EXPECT_EQ(got.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32))
        << "differs from " << reference << " (TORVEN_UPDATE_REFERENCE=1 rewrites it)";
  }
}

namespace {

// A plot of three points, all in view.
struct SmallPlot {
  SmallPlot() {
    const float xy[] = {0, 0, 1, 2, 2, 1};
    std::copy(std::begin(xy), std::end(xy), dataset.GetPoints());
    dataset.ComputeExtrema();
    state.AddPlot(&dataset);
    state.FitHome();
  }
  RealDataset dataset{3, "D", ""};
  PlotState state;
};

}  // namespace

TEST(PlotImage, SvgAndPdfAndUnwritablePaths) {
  SmallPlot plot;
  PlotState& state = plot.state;
  TempDir dir;
  ASSERT_EQ(RenderPlotToFile(state, dir / "p.svg", {400, 300, 96}).message, "");
  EXPECT_NE(ReadFile(dir / "p.svg").find("<svg"), std::string::npos);
  ASSERT_EQ(RenderPlotToFile(state, dir / "p.pdf", {400, 300, 96}).message, "");
  EXPECT_EQ(ReadFile(dir / "p.pdf").substr(0, 5), "%PDF-");
  const WriteResult failed = RenderPlotToFile(state, dir / "no/such/p.png", {400, 300, 96});
  EXPECT_FALSE(failed.Ok());
  EXPECT_EQ(failed.message, "Cannot write " + (dir / "no/such/p.png") + ": No such file or directory");
}

TEST(PlotImage, FewColoursGoToAPaletteWithTheSamePixels) {
  // count colours, in runs of three on even rows and changing every pixel on odd rows: up to
  // 256 fit a palette, one more does not.
  for (int count : {1, 2, 256, 257}) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(3780);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const int k = y * image.width() + x, i = (y % 2 ? k : k / 3) % count;
        image.setPixel(x, y, qRgb(i % 256, i / 256, 9));
      }
    const QImage indexed = PaletteImage(image);
    if (count > 256) {
      EXPECT_TRUE(indexed.isNull());
      continue;
    }
    ASSERT_FALSE(indexed.isNull()) << count;
    EXPECT_EQ(indexed.colorCount(), count);
    EXPECT_EQ(indexed.convertToFormat(QImage::Format_RGB32), image) << count;
    EXPECT_EQ(indexed.dotsPerMeterX(), 11811);
    EXPECT_EQ(indexed.dotsPerMeterY(), 3780);
  }
}

TEST(PlotImage, AHigherResolutionScalesTheWholePicture) {
  SmallPlot plot;
  PlotState& state = plot.state;
  TempDir dir;
  // The frame's left edge on the middle row: where it starts and how thick it is.
  auto frame = [&](const ImageSize& size) {
    const std::string out = dir / "s.png";
    EXPECT_EQ(RenderPlotToFile(state, out, size).message, "");
    const QImage image(QString::fromStdString(out));
    EXPECT_EQ(image.size(), QSize(size.width, size.height));
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, size.dpi, 0.5);
    const int y = image.height() / 2;
    int x = 0;
    while (x < image.width() && image.pixel(x, y) != qRgb(0, 0, 0)) ++x;
    int width = 0;
    while (x + width < image.width() && image.pixel(x + width, y) == qRgb(0, 0, 0)) ++width;
    return std::pair{x, width};
  };
  const auto [x96, w96] = frame({400, 300, 96});
  const auto [x300, w300] = frame({1250, 938, 300});  // the same plot, 300 / 96 times finer
  EXPECT_EQ(w96, 1);
  EXPECT_NEAR(w300, 300.0 / 96, 1);  // a line of 3.125 pixels covers 3 or 4
  EXPECT_NEAR(x300, x96 * 300.0 / 96, 4);
}


namespace {

// The pixels of an image in a colour's hue: its dataset's line, antialiased or not.
std::vector<QPoint> InkOf(const QImage& image, QRgb colour) {
  std::vector<QPoint> ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
      // Nearer the colour than white and than black.
      const auto d = [&](int R, int G, int B) {
        return (c.red() - R) * (c.red() - R) + (c.green() - G) * (c.green() - G) +
               (c.blue() - B) * (c.blue() - B);
      };
      if (d(r, g, b) < d(255, 255, 255) && d(r, g, b) < d(0, 0, 0)) ink.push_back({x, y});
    }
  return ink;
}

// How far the farthest ink pixel of a lies from any ink pixel of b (up to limit + 1).
int Farthest(const std::vector<QPoint>& a, const std::vector<QPoint>& b, QSize size, int limit) {
  std::vector<char> inB(static_cast<std::size_t>(size.width()) * size.height());
  for (const QPoint& p : b) inB[static_cast<std::size_t>(p.y()) * size.width() + p.x()] = 1;
  int farthest = 0;
  for (const QPoint& p : a) {
    int found = limit + 1;
    for (int dy = -limit; dy <= limit; ++dy)
      for (int dx = -limit; dx <= limit; ++dx) {
        const int x = p.x() + dx, y = p.y() + dy;
        if (x < 0 || y < 0 || x >= size.width() || y >= size.height()) continue;
        if (inB[static_cast<std::size_t>(y) * size.width() + x])
          found = std::min(found, std::max(std::abs(dx), std::abs(dy)));
      }
    farthest = std::max(farthest, found);
  }
  return farthest;
}

// The larger of both ways' farthest distance.
int Distance(const QImage& a, const QImage& b, QRgb colour, int limit) {
  const std::vector<QPoint> inkA = InkOf(a, colour), inkB = InkOf(b, colour);
  if (inkA.empty() || inkB.empty()) return limit + 1;
  return std::max(Farthest(inkA, inkB, a.size(), limit), Farthest(inkB, inkA, a.size(), limit));
}

// The farthest apart, over the columns first … last, the middles of a colour's rows in a
// and in b (columns without it in either are left out).
double ColumnMiddlesApart(const QImage& a, const QImage& b, QRgb colour, int first, int last) {
  const auto middles = [&](const QImage& image) {
    std::vector<double> middle(image.width(), NAN);
    std::vector<int> top(image.width(), INT_MAX), bottom(image.width(), -1);
    for (const QPoint& p : InkOf(image, colour)) {
      top[p.x()] = std::min(top[p.x()], p.y());
      bottom[p.x()] = std::max(bottom[p.x()], p.y());
    }
    for (int x = 0; x < image.width(); ++x)
      if (bottom[x] >= 0) middle[x] = (top[x] + bottom[x]) / 2.0;
    return middle;
  };
  const std::vector<double> ma = middles(a), mb = middles(b);
  double apart = 0;
  for (int x = first; x <= last; ++x)
    if (std::isfinite(ma[x]) && std::isfinite(mb[x])) apart = std::max(apart, std::abs(ma[x] - mb[x]));
  return apart;
}

// The points' polyline through the view, one pixel wide in blue, placed by place.
QImage Polyline(QSize size, const Dataset& d, const CartesianTransform& view,
                const std::function<QPointF(DPOINT)>& place) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QPen(QColor(0, 0, 255), 0));
  QPolygonF line;
  for (int i = 0; i < d.GetPointCount(); ++i) line << place(view.WorldToDeviceExact(d.GetPoints() + 2 * i));
  painter.drawPolyline(line);
  return image;
}

// The middles of a picture's frame lines: the first and last runs of rows, and of columns,
// that are dark over more than half the picture.
QRectF FrameOf(const QImage& image) {
  const auto dark = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 96; };
  const auto middles = [](const std::vector<int>& counts, int over) {
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(counts.size()); ++i)
      if (counts[i] > over) (first < 0 ? first : last) = i, last = i;
    int firstEnd = first, lastStart = last;
    while (firstEnd + 1 < static_cast<int>(counts.size()) && counts[firstEnd + 1] > over) ++firstEnd;
    while (lastStart - 1 >= 0 && counts[lastStart - 1] > over) --lastStart;
    return std::pair<double, double>((first + firstEnd) / 2.0, (lastStart + last) / 2.0);
  };
  std::vector<int> rows(image.height()), columns(image.width());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (dark(x, y)) ++rows[y], ++columns[x];
  const auto [top, bottom] = middles(rows, image.width() / 2);
  const auto [left, right] = middles(columns, image.height() / 2);
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

}  // namespace

TEST(PlotImage, ALineThroughManyPointsKeepsItsShapeAtTheOutputsResolution) {
  // 10000 points of three sine periods at 300 dpi: the line is drawn in the image's own
  // pixels, so it lies where the points' polyline lies, to the pixel; a 96-dpi drawing
  // scaled up would be a staircase of 3-pixel steps. The PDF, rasterised at the same
  // resolution, draws the same line within antialiasing.
  constexpr int n = 10000;
  RealDataset sine(n, "SINE", "");
  for (int i = 0; i < n; ++i) {
    sine.GetPoints()[2 * i] = static_cast<float>(i * 6 * M_PI / n);
    sine.GetPoints()[2 * i + 1] = static_cast<float>(std::sin(i * 6 * M_PI / n));
  }
  sine.ComputeExtrema();
  PlotState state;
  state.AddPlot(&sine);
  state.FitHome();
  TempDir dir;
  const ImageSize size{1890, 1181, 300};
  ASSERT_EQ(RenderPlotToFile(state, dir / "sine.png", size).message, "");
  const QImage png = QImage(QString::fromStdString(dir / "sine.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(png.size(), QSize(1890, 1181));

  // The polyline of the points in double through the plot rectangle the export laid out,
  // one pixel wide: in each pixel column the middle of the line's rows lies within a few
  // pixels of the polyline's (where a column holds a long run, its ends follow the rounding
  // of the points); the staircase of a 96-dpi drawing scaled up is 20 off where it is steep.
  const double scale = 300.0 / 96;
  const CartesianTransform& view = *state.CurrentView();
  const QImage polyline =
      Polyline(png.size(), sine, view, [scale](DPOINT p) { return QPointF(p.x * scale, p.y * scale); });
  const Rect& r = view.m_rect;
  EXPECT_LE(ColumnMiddlesApart(png, polyline, qRgb(0, 0, 255),
                               static_cast<int>(r.left * scale) + 4,
                               static_cast<int>(r.right * scale) - 4),
            4.0);

  ASSERT_EQ(RenderPlotToFile(state, dir / "sine.pdf", size).message, "");
  ASSERT_EQ(std::system(("pdftoppm -r 300 -png -singlefile '" + (dir / "sine.pdf") + "' '" +
                         (dir / "pdf") + "'").c_str()),
            0);
  QImage pdf = QImage(QString::fromStdString(dir / "pdf.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(pdf.isNull());
  pdf = pdf.copy(0, 0, png.width(), png.height());  // poppler rounds the page up
  EXPECT_LE(Distance(pdf, png, qRgb(0, 0, 255), 4), 2);

  // The metafile, on its grid four times finer than its layout, read by libwmf and drawn at
  // 300 dpi: the same line, within the rounding of that grid. libwmf's picture is of what is
  // drawn, so the polyline is placed by the frame it finds there.
  const Rect box{0, 0, 640, 400};
  auto metafile = NewScreenMetafile(box);
  state.Layout(box, &metafile->Drawing());
  state.Draw(metafile->Drawing());
  const std::vector<std::uint8_t> wmf = MetafileFile(box, *metafile);
  {
    std::ofstream out(dir / "sine.wmf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(wmf.data()), static_cast<std::streamsize>(wmf.size()));
  }
  ASSERT_EQ(std::system(("wmf2svg -o '" + (dir / "wmf.svg") + "' '" + (dir / "sine.wmf") + "'").c_str()), 0);
  QSvgRenderer renderer(QString::fromStdString(dir / "wmf.svg"));
  QImage drawn(static_cast<int>(box.Width() * scale), static_cast<int>(box.Height() * scale), QImage::Format_RGB32);
  drawn.fill(Qt::white);
  {
    QPainter painter(&drawn);
    renderer.render(&painter);
  }
  const Rect& wmfPlot = state.CurrentView()->m_rect;
  const QRectF frame = FrameOf(drawn);
  ASSERT_GT(frame.width(), drawn.width() / 2);
  const QImage wmfLine = Polyline(drawn.size(), sine, *state.CurrentView(), [&](DPOINT p) {
    return QPointF(frame.left() + (p.x - wmfPlot.left) * frame.width() / wmfPlot.Width(),
                   frame.top() + (p.y - wmfPlot.top) * frame.height() / wmfPlot.Height());
  });
  EXPECT_LE(ColumnMiddlesApart(drawn, wmfLine, qRgb(0, 0, 255), static_cast<int>(frame.left()) + 4,
                               static_cast<int>(frame.right()) - 4),
            4.0);
}

namespace {

// Whether two pictures are the same but for antialiasing: at most one pixel in 500 differs
// by more than a quarter of a channel's range.
::testing::AssertionResult LooksLike(const QImage& got, const std::string& reference) {
  if (std::getenv("TORVEN_UPDATE_REFERENCE")) got.save(QString::fromStdString(reference));
  const QImage expected = QImage(QString::fromStdString(reference)).convertToFormat(QImage::Format_RGB32);
  if (expected.isNull()) return ::testing::AssertionFailure() << "no " << reference;
  if (expected.size() != got.size()) return ::testing::AssertionFailure() << "size differs from " << reference;
  long long differing = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) {
      const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
      differing += std::abs(qRed(a) - qRed(b)) > 64 || std::abs(qGreen(a) - qGreen(b)) > 64 ||
                   std::abs(qBlue(a) - qBlue(b)) > 64;
    }
  if (differing * 500 > static_cast<long long>(got.width()) * got.height())
    return ::testing::AssertionFailure() << differing << " pixels differ from " << reference
                                         << " (TORVEN_UPDATE_REFERENCE=1 rewrites it)";
  return ::testing::AssertionSuccess();
}

std::unique_ptr<RealDataset> Curve(const char* name, int n, double (*f)(double), double x1) {
  auto d = std::make_unique<RealDataset>(n, name, "");
  for (int i = 0; i < n; ++i) {
    const double x = x1 * i / (n - 1);
    d->GetPoints()[2 * i] = static_cast<float>(x);
    d->GetPoints()[2 * i + 1] = static_cast<float>(f(x));
  }
  d->ComputeExtrema();
  return d;
}

QImage Rendered(PlotState& state, const std::string& path) {
  EXPECT_EQ(RenderPlotToFile(state, path, {640, 480, 96}).message, "");
  return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(PlotImage, FiguresWithTwoAxesAndPanelsRenderAsTheyDid) {
  TempDir dir;
  const std::string references = std::string(TORVEN_SOURCE_DIR) + "/tests/data/reference/";
  auto volts = Curve("U_{cell}", 2000, [](double t) { return 5 * std::sin(t) * std::exp(-t / 20); }, 30);
  auto amps = Curve("I^2 R", 2000, [](double t) { return 120 + 40 * std::cos(t / 3); }, 30);
  {
    // Volts on the left, microamps on the right, titles with \mu and a superscript.
    PlotState state;
    state.AddPlot(volts.get());
    state.AddPlot(amps.get());
    state.PlaceActive(0, true);
    state.SetTitles({"Discharge at 25 \\deg C", "t (s)", "U (V)", "I (\\mu A^2)"});
    state.SetLegend(LegendCorner::Best);
    state.SetStyle({"DejaVu Sans", 100, 1, 0});
    state.FitHome();
    state.GoHome();
    EXPECT_TRUE(LooksLike(Rendered(state, dir / "axes.png"), references + "two_axes_reference.png"));
  }
  {
    // A fit's data above, its residuals below, sharing x.
    auto data = Curve("data", 200, [](double x) { return 2 * x + std::sin(7 * x); }, 10);
    auto residuals = Curve("residuals", 200, [](double x) { return std::sin(7 * x); }, 10);
    PlotState state;
    state.AddPlotWithSymbol(data.get(), 'p');
    state.AddPlot(residuals.get());
    state.SetPanels(2);
    state.PlaceActive(1, false);
    state.SetTitles({"Linear fit", "x", "y", ""});
    state.FitHome();
    state.GoHome();
    EXPECT_TRUE(LooksLike(Rendered(state, dir / "panels.png"), references + "two_panels_reference.png"));
  }
}

TEST(PlotImage, ErrorBarsWithCapsRenderAsTheyDid) {
  TempDir dir;
  RealDataset d(12, "counts", "");
  ErrorBars bars;
  for (int i = 0; i < 12; ++i) {
    d.GetPoints()[2 * i] = static_cast<float>(i);
    d.GetPoints()[2 * i + 1] = static_cast<float>(10 + 5 * std::sin(i * 0.6));
    bars.yLow.push_back(0.5f + 0.1f * i);
    bars.yHigh.push_back(0.5f + 0.1f * i);
    bars.xLow.push_back(0.2f);
    bars.xHigh.push_back(0.2f);
  }
  d.SetErrors(bars);
  d.ComputeExtrema();
  PlotState state;
  state.AddPlotWithSymbol(&d, 'p');
  state.FitHome();
  state.GoHome();
  const QImage image = Rendered(state, dir / "bars.png");
  // The home view holds the bars whole: the longest ends inside the plot.
  const auto& w = state.CurrentWindow();
  EXPECT_LE(w[2], 10 + 5 * std::sin(0.6f * 8) - 1.3f);
  EXPECT_TRUE(LooksLike(image, std::string(TORVEN_SOURCE_DIR) +
                                   "/tests/data/reference/error_bars_reference.png"));
}
