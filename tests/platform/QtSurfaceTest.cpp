// The Qt surface draws as the engine expects.
#include "platform/QtSurface.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>

#include <array>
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

TEST(QtSurface, ColumnsDrawExactlyThePixelsOfEveryPoint) {
  // Random sorted data (repeated x, flat stretches, spikes far outside, missing values) in
  // random views, linear and log y, as lines, markers or both: drawn column by column from
  // the summary and point by point, pixel for pixel the same; polar views as well. Every
  // tenth dataset is large, with long flat stretches, so that columns hold whole blocks of
  // the summary on one pixel and runs that end inside one. The rounds take turns at 96, 150,
  // 300 and 600 dpi: the plot laid out at 96 dpi, the datasets drawn in the image's pixels.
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
    const int dpi = std::array{96, 150, 300, 600}[round % 4];
    const double scale = dpi / 96.0;
    QImage images[2];
    for (int spans = 0; spans < 2; ++spans) {
      state.List().At(0)->m_columnSpans = spans == 1;
      images[spans] = Blank(static_cast<int>(std::lround(width * scale)),
                            static_cast<int>(std::lround(height * scale)));
      QPainter painter(&images[spans]);
      painter.scale(scale, scale);
      QtSurface surface(painter, width, 96, scale);
      state.Layout({0, 0, width, height}, &surface);
      state.Draw(surface);
    }
    ASSERT_EQ(images[0], images[1]) << "round " << round << ", " << n << " points, " << dpi << " dpi";
    ++compared;
  }
  EXPECT_EQ(compared, 120);
}
