// A text file appended at a steady rate (default 10000 lines a second, 10 lines each
// millisecond) and followed by the window (View > Follow, the last 1000 points, a look every
// 10 ms): for each look, the time from the writing of the newest line read to the end of
// drawing the window's picture with it. Prints the median, the 99th percentile and the worst.
// The file may start with many lines already (the third argument).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedServices.h"
#include "app/CommandTable.h"
#include "app/PlotWindow.h"
#include "platform/QtSurface.h"
#include "plot/PlotState.h"

using namespace torven;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_follow FILE [lines-a-second] [seconds] [lines at the start]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int rate = argc > 2 ? std::atoi(argv[2]) : 10000;
  const double seconds = argc > 3 ? std::atof(argv[3]) : 10;
  const int initial = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;
  const int total = initial + static_cast<int>(rate * seconds) + 1000;
  std::vector<std::atomic<long long>> written(total + 1);
  const Clock::time_point start = Clock::now();
  const auto now = [&] { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count(); };
  {
    std::string lines;
    for (int i = 1; i <= initial; ++i) lines += std::to_string(i) + " " + std::to_string(i % 1000) + "\n";
    std::ofstream(path, std::ios::trunc) << lines;
    for (int i = 1; i <= initial; ++i) written[i] = now();
  }
  ScriptedServices services;
  PlotWindow window(services, {});
  window.OpenFile(path);
  services.answers = {"1000 p every 0.01"};
  window.OnCommand(ID_VIEW_FOLLOW);
  // The lines come from now on, while the window follows.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::ofstream out(path, std::ios::app);
    const int perMs = std::max(1, rate / 1000);
    const Clock::time_point begun = Clock::now();
    for (int i = initial + 1, tick = 1; i <= total && !done; ++tick) {
      std::this_thread::sleep_until(begun + std::chrono::milliseconds(tick));
      std::string lines;
      for (int k = 0; k < perMs && i <= total; ++k, ++i) lines += std::to_string(i) + " " + std::to_string(i % 1000) + "\n";
      out << lines << std::flush;
      for (int j = i - perMs; j < i; ++j) written[j] = now();
    }
  });

  QImage image(1000, 800, QImage::Format_RGB32);
  std::vector<double> lags;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  for (Clock::time_point next = Clock::now(); next < end; next += std::chrono::milliseconds(10)) {
    std::this_thread::sleep_until(next);
    window.OnFollowTimer();
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      QtSurface surface(painter, 1000, 96, 1);
      window.Plot().Layout({0, 0, 1000, 800}, &surface);
      window.Plot().Draw(surface);
    }
    const Dataset* d = window.GetWorkspace().GetCount() ? window.GetWorkspace().GetAt(0) : nullptr;
    if (!d || d->GetPointCount() == 0 || !services.followTimer) {
      std::fprintf(stderr, "following stopped: %s\n", services.panes[0].c_str());
      break;
    }
    const int newest = static_cast<int>(d->GetPoints()[2 * (d->GetPointCount() - 1)]);
    if (newest >= 1 && newest <= total) lags.push_back((now() - written[newest]) / 1000.0);
  }
  done = true;
  writer.join();
  if (lags.empty()) return 1;
  std::sort(lags.begin(), lags.end());
  const Dataset* d = window.GetWorkspace().GetAt(0);
  std::printf("%d lines a second followed for %.0f s (%d points read): lag median %.1f ms, 99th percentile %.1f ms, "
              "worst %.1f ms over %zu looks\n",
              rate, seconds, d->GetPointCount(), lags[lags.size() / 2], lags[lags.size() * 99 / 100], lags.back(),
              lags.size());
  return 0;
}
