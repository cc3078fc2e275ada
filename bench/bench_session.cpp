// Sessions: writes a session of one dataset of N points and reads it back, best of R runs
// each, checking that every bit came back.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "io/SessionFile.h"

using namespace torven;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_session POINTS FILE [RUNS]\n");
    return 2;
  }
  const int n = std::atoi(argv[1]);
  const std::string path = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  std::unique_ptr<Dataset> d = NewDataset<RealDataset>(n, "signal", "bench");
  if (!d) return 1;
  float* p = d->GetPoints();
  for (int i = 0; i < n; ++i) {
    p[2 * i] = static_cast<float>(i) * 1e-3f;
    // A sawtooth of period 97 rides on the sine: at i = 100, x is 0.1 and 100 % 97 = 3 adds
    // 0.0003.
    p[2 * i + 1] = std::sin(static_cast<float>(i) * 1e-3f) + static_cast<float>(i % 97) * 1e-4f;
  }
  // Writing through the raw pointer left the extrema at their initial zeros; they are found here,
  // before any timing starts.
  d->ComputeExtrema();
  SessionSettings settings;
  settings.texts["title"] = "bench";
  using Clock = std::chrono::steady_clock;
  double write = 1e30, read = 1e30;
  bool same = true;
  for (int r = 0; r < runs; ++r) {
    const auto a = Clock::now();
    const WriteResult w = WriteSessionFile(path, {d.get()}, settings);
    // This reading ends the save and starts the open, so the check of w falls within the open's
    // time.
    const auto b = Clock::now();
    if (!w.Ok()) {
      std::fprintf(stderr, "%s\n", w.message.c_str());
      return 1;
    }
    const SessionContent c = ReadSessionFile(path);
    const auto e = Clock::now();
    if (!c.error.empty() || c.datasets.size() != 1) return 1;
    // Compared after the last clock reading, so it adds nothing to either time. memcmp tells 0
    // from −0, which == would not, and one mismatch keeps same false for the remaining runs.
    same = same && std::memcmp(c.datasets[0]->GetPoints(), p, sizeof(float) * 2 * n) == 0;
    write = std::min(write, std::chrono::duration<double>(b - a).count());
    read = std::min(read, std::chrono::duration<double>(e - b).count());
  }
  std::printf("%d points: save %.3f s, open %.3f s (best of %d), %s\n", n, write, read, runs,
              same ? "bit-identical" : "DIFFERENT");
  return same ? 0 : 1;
}
