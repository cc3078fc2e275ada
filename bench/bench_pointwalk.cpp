// A script that walks a dataset's points as users write one (SF@, float words, SF! in a DO
// loop over a lent block) against the same formula through Math > Expression, on a 1e7-point
// dataset. Prints the best of RUNS runs of each, their ratio, and how many points differ.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "bench/Seconds.h"
#include "data/Dataset.h"
#include "expr/Expression.h"
#include "forth/ForthFiles.h"
#include "forth/ForthHostStack.h"
#include "forth/ForthVm.h"

using namespace torven;

namespace {

std::unique_ptr<Dataset> Points(int n) {
  auto d = std::make_unique<RealDataset>(n, "S", "");
  float* p = d->GetPoints();
  for (int i = 0; i < n; ++i) {
    p[2 * i] = static_cast<float>(i * 0.01);
    p[2 * i + 1] = 0;
  }
  return d;
}

// The walk as a script writes it: each point's address made from the loop's index.
constexpr const char* kWalk =
    "VARIABLE PTS  VARIABLE CNT\n"
    ": ELEMENT ( i -- addr )  8 * PTS A@ SWAP + ;\n"
    ": WALK ( -- )\n"
    "  CNT @ 0 DO\n"
    "    I ELEMENT SF@  FDUP FSIN  FSWAP FNEGATE 1000E0 F/ FEXP  F*  I ELEMENT 4 + SF!\n"
    "  LOOP ;\n"
    "CNT ! PTS !\n";

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  const int n = argc > 2 ? std::atoi(argv[2]) : 10'000'000;
  auto walked = Points(n), formula = Points(n);
  ForthEngine engine;
  std::ostringstream out;
  const std::uint32_t address =
      ForthLend(engine, walked->GetPoints(), static_cast<std::uint32_t>(8u * n));
  ForthHostStack stack(engine);
  stack.PushAddress(address);
  stack.PushInt(n);
  ForthFileResult defined = RunForthSource(engine, kWalk, out);
  if (defined.compileCode || defined.vmCode) {
    std::fprintf(stderr, "the walk does not compile: %s\n", defined.message.c_str());
    return 1;
  }
  double script = 1e9, expression = 1e9;
  for (int r = 0; r < runs; ++r) {
    ForthFileResult run;
    script = std::min(script, Seconds([&] { run = RunForthSource(engine, "WALK", out); }));
    if (run.vmCode) {
      std::fprintf(stderr, "the walk failed: %s\n", run.message.c_str());
      return 1;
    }
    expression = std::min(expression, Seconds([&] {
      ApplyExpression(engine, formula.get(), "Y=sin(X)*exp(-X/1000)", out);
    }));
  }
  ForthTakeBack(engine, address);
  int differ = 0;
  for (int i = 0; i < 2 * n; ++i) differ += walked->GetPoints()[i] != formula->GetPoints()[i];
  std::printf("%d points: script %.3f s (%.2f ns/point), expression %.3f s (%.2f ns/point), "
              "script/expression %.2fx, %d values differ\n",
              n, script, script * 1e9 / n, expression, expression * 1e9 / n, script / expression,
              differ);
  return 0;
}
