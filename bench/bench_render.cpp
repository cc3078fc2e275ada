// Times a full Layout + Draw of a plot into a 1000×800 image: a line dataset zoomed out,
// zoomed in to 1 % of x, and as points; and the end-to-end load and render to PNG.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/DataImport.h"
#include "platform/PlotImage.h"
#include "platform/QtSurface.h"
#include "plot/PlotState.h"
#include "plot/ViewNavigation.h"

using namespace torven;

namespace {

template <class F>
double Best(int runs, F f) {
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// A plot of width × height layout pixels drawn on an image dpi / 96 times finer, as an
// export at that resolution draws it.
double Repaint(PlotState& state, int runs, int width = 1000, int height = 800, int dpi = 96) {
  const double scale = dpi / 96.0;
  QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale), QImage::Format_RGB32);
  return Best(runs, [&] {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    QtSurface surface(painter, width, 96, scale);
    state.Layout({0, 0, width, height}, &surface);
    state.Draw(surface);
  });
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_render FILE OUT.png [runs]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  std::string name = argv[1];
  double endToEnd = 0, loadSeconds = 0;
  {
    // Load and render once, as a script would: the figure to compare with other programs.
    auto start = std::chrono::steady_clock::now();
    Workspace workspace;
    Dataset* d = nullptr;
    std::string n = name;
    const ImportResult r = ImportDataFile(workspace, n, {});
    if (!r.Ok() || r.made.empty()) return 1;
    d = r.made.front();
    loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PlotState state;
    state.AddPlot(d);
    state.FitHome();
    if (const WriteResult written = RenderPlotToFile(state, argv[2], {1000, 800, 96});
        !written.Ok()) {
      std::fprintf(stderr, "%s\n", written.message.c_str());
      return 1;
    }
    endToEnd = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Workspace workspace;
  Dataset* d = nullptr;
  if (ImportResult r = ImportDataFile(workspace, name, {}); !r.made.empty()) d = r.made.front();
  PlotState state;
  state.AddPlot(d);
  state.FitHome();
  double full = Repaint(state, runs);
  auto w = state.CurrentWindow();
  state.PushView(VIEW_CARTESIAN, {w[0] + (w[1] - w[0]) * 0.495f, w[0] + (w[1] - w[0]) * 0.505f, w[2], w[3]});
  double zoomed = Repaint(state, runs);
  // A wheel burst and a pan drag as the window does them: each step moves the view, then the
  // plot is painted again; the slowest step of each counts.
  state.GoHome();
  state.PushView(VIEW_CARTESIAN, state.CurrentWindow());
  double wheel = 0, pan = 0;
  for (int step = 0; step < 10; ++step) {
    if (auto z = ZoomedWindow(*state.CurrentView(), 400, 300, 0.85, ZoomAxes::Both))
      state.SetCurrentWindow(*z);
    wheel = std::max(wheel, Repaint(state, 1));
  }
  for (int step = 0; step < 10; ++step) {
    if (auto p = PannedWindow(*state.CurrentView(), 40, 10)) state.SetCurrentWindow(*p);
    pan = std::max(pan, Repaint(state, 1));
  }
  state.GoHome();
  // A PNG of 3000 × 2250 pixels at 96 and at 300 dpi (encoding included; the 300-dpi one
  // lays out a 960 × 720 plot and draws the datasets in the image's own pixels), and the
  // drawing alone.
  QByteArray bytes;
  std::string error;
  const double png96 = Best(runs, [&] { RenderPlot(state, "PNG", {3000, 2250, 96}, bytes, error); });
  const double png300 = Best(runs, [&] { RenderPlot(state, "PNG", {3000, 2250, 300}, bytes, error); });
  const double draw96 = Repaint(state, runs, 3000, 2250, 96);
  const double draw300 = Repaint(state, runs, 960, 720, 300);
  state.SetActiveSymbol(SYMBOL_POINT);
  double points = Repaint(state, runs);
  std::printf("points %d load+render %.3f s (load %.3f s) | repaint line %.1f ms, zoomed 1%% %.1f ms, points %.1f ms"
              " | wheel step %.1f ms, pan step %.1f ms (slowest of 10)"
              " | PNG 3000x2250 at 96 dpi %.1f ms, at 300 dpi %.1f ms (%.2fx); drawing alone %.1f and %.1f ms\n",
              d->GetPointCount(), endToEnd, loadSeconds, full * 1e3, zoomed * 1e3, points * 1e3, wheel * 1e3,
              pan * 1e3, png96 * 1e3, png300 * 1e3, png300 / png96, draw96 * 1e3, draw300 * 1e3);
  return 0;
}
