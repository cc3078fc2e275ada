// The Qt surface draws as the engine expects, and plots render to PNG, SVG and PDF.
#include "platform/QtSurface.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>

#include <cmath>
#include <cstdlib>

#include "TempDir.h"
#include "platform/PlotImage.h"
#include "plot/PlotState.h"

using namespace torven;

namespace {

QImage Blank(int w = 40, int h = 30) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// The pixels that are not white, as "x,y" texts in row order.
std::vector<std::string> Inked(const QImage& image) {
  std::vector<std::string> inked;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255))
        inked.push_back(std::to_string(x) + "," + std::to_string(y));
  return inked;
}

}  // namespace

TEST(QtSurface, LinesLeaveOutTheirEndPointAndPixelsAreExact) {
  QImage image = Blank();
  {
    QPainter painter(&image);
    QtSurface s(painter, 40);
    s.MoveTo(10, 10);
    s.LineTo(14, 10);
    s.SetPixel(2, 3, Rgb(255, 0, 0));
  }
  EXPECT_EQ(Inked(image), (std::vector<std::string>{"2,3", "10,10", "11,10", "12,10", "13,10"}));
  EXPECT_EQ(image.pixel(2, 3), qRgb(255, 0, 0));
}

TEST(QtSurface, EllipsesLeaveOutTheRightAndBottomEdges) {
  QImage image = Blank();
  {
    QPainter painter(&image);
    QtSurface s(painter, 40);
    s.Ellipse(30, 20, 10, 10);  // corners in either order
  }
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (const std::string& p : Inked(image)) {
    int x = std::stoi(p), y = std::stoi(p.substr(p.find(',') + 1));
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  EXPECT_EQ(minX, 10);
  EXPECT_EQ(maxX, 29);
  EXPECT_EQ(minY, 10);
  EXPECT_EQ(maxY, 19);
}

TEST(QtSurface, CourierNewMeasuresLikeLiberationMono) {
  QImage image = Blank();
  QPainter painter(&image);
  QtSurface s(painter, 40);
  Font courier{100, "Courier New"};
  EXPECT_EQ(s.QtFont(courier).pixelSize(), 13);
  EXPECT_EQ(QFontInfo(s.QtFont(courier)).family(), "Liberation Mono");
  s.SelectFont(courier);
  TextMetrics tm = s.GetTextMetrics();
  EXPECT_EQ(tm.height, 15);
  EXPECT_EQ(tm.averageCharWidth, 8);
}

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

TEST(QtSurface, ColumnsDrawExactlyThePixelsOfEveryPoint) {
  // Random sorted data (repeated x, flat stretches, spikes far outside, missing values) in
  // random views, linear and log y, as lines, markers or both: drawn column by column from
  // the summary and point by point, pixel for pixel the same; polar views as well. Every
  // tenth dataset is large, with long flat stretches, so that columns hold whole blocks of
  // the summary on one pixel and runs that end inside one.
  std::srand(20261217);
  auto uniform = [] { return std::rand() / (RAND_MAX + 1.0); };
  int compared = 0;
  for (int round = 0; round < 120; ++round) {
    const bool large = round % 10 == 0;
    const int n = large ? 200000 + std::rand() % 200000 : 2000 + std::rand() % 30000;
    const double keep = large ? 0.999 : 0.3;
    RealDataset d(n, "D", "");
    float* p = d.GetPoints();
    double x = uniform() * 10 - 5, y = uniform();
    const double levels = 5 + std::rand() % 40;
    for (int i = 0; i < n; ++i) {
      x += uniform() < 0.2 ? 0 : uniform() * 0.01;
      const double r = uniform();
      y = r < 0.01 * (1 - keep)          ? NAN
          : r < 0.02 * (1 - keep)        ? (uniform() - 0.5) * 1e7
          : r < keep && std::isfinite(y) ? y
                                         : std::sin(x) + uniform() * 0.3;
      if (round % 5 == 4 && std::isfinite(y))  // a few values, rows apart
        y = std::round((std::sin(x) + uniform() * 2 / levels) * levels) / levels;
      p[2 * i] = static_cast<float>(x);
      p[2 * i + 1] = static_cast<float>(y);
    }
    d.ComputeExtrema();
    ASSERT_TRUE(d.IsSortedByX());
    PlotState state;
    state.AddPlot(&d);
    if (round % 4 == 3) state.SetLogAxes(false, true);
    state.SetActiveSymbol(round % 6 < 2   ? SYMBOL_LINE
                          : round % 6 < 4 ? SYMBOL_POINT
                                          : SYMBOL_LINE_POINT);
    state.FitHome();
    state.GoHome();
    const auto home = state.CurrentWindow();
    if (round % 10 == 7) {
      // x as an angle: the points of a pixel column are no run.
      state.PushView(VIEW_POLAR, {-1.5f, 1.5f, -1.5f, 1.5f});
    } else if (round % 3 != 0) {
      // Somewhere inside, sometimes with the y range turned over.
      const float span = (home[1] - home[0]) * static_cast<float>(uniform() * 0.9 + 0.05);
      const float x0 = home[0] + static_cast<float>(uniform()) * (home[1] - home[0] - span);
      const float y0 = static_cast<float>(uniform() * 2 - 1.5),
                  y1 = y0 + static_cast<float>(uniform() * 3);
      state.PushView(VIEW_CARTESIAN,
                     {x0, x0 + span, round % 5 == 1 ? y1 : y0, round % 5 == 1 ? y0 : y1});
    }
    const int width = 300 + std::rand() % 200, height = 200 + std::rand() % 100;
    QImage images[2];
    for (int spans = 0; spans < 2; ++spans) {
      state.List().At(0)->m_columnSpans = spans == 1;
      images[spans] = Blank(width, height);
      QPainter painter(&images[spans]);
      QtSurface surface(painter, images[spans].width());
      state.Layout({0, 0, images[spans].width(), images[spans].height()}, &surface);
      state.Draw(surface);
    }
    ASSERT_EQ(images[0], images[1]) << "round " << round << ", " << n << " points";
    ++compared;
  }
  EXPECT_EQ(compared, 120);
}
