// Fuzz target: arbitrary text compiled and run as Forth source, fused and plain, which must
// agree. A watchdog sets the interrupt flag, so that endless loops end as interrupted runs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ForthWatchdog.h"

#include "forth/ForthCompiler.h"
#include "forth/ForthFiles.h"
#include "forth/ForthVm.h"

using namespace torven;


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Watchdog* watchdog = new Watchdog;
  // A fresh engine for each run: a fresh dictionary and stacks keep inputs independent, so
  // that findings reproduce.
  std::string source(reinterpret_cast<const char*>(data), size);
  // INCLUDE would read files of this machine: keep the fuzzer to its own input.
  for (std::size_t at = 0; (at = source.find_first_of("iI", at)) != std::string::npos; ++at)
    if (source.compare(at + 1, 6, "NCLUDE") == 0 || source.compare(at + 1, 6, "nclude") == 0)
      source[at] = 'X';
  // Run fused, then again on an engine that runs every step plain: all that a run leaves
  // must agree (a run the watchdog ended is not compared: where it stops is a matter of time).
  struct Left {
    ForthFileResult result;
    std::string output;
    std::vector<std::int32_t> cells;
    std::string tags;
  };
  const auto run = [&](bool fuse) {
    auto engine = std::make_unique<ForthEngine>();
    engine->fuse = fuse;
    std::ostringstream out;
    watchdog->Arm(*engine);
    Left left{RunForthSource(*engine, source, out), out.str()};
    watchdog->Disarm();
    for (int i = ForthDepth(*engine) - 1; i >= 0; --i) {
      left.cells.push_back(ForthCell(*engine, i));
      left.tags += static_cast<char>(ForthTag(*engine, i));
    }
    return left;
  };
  const Left fused = run(true);
  if (fused.result.vmCode == FORTH_INTERRUPTED) return 0;
  const Left plain = run(false);
  if (plain.result.vmCode == FORTH_INTERRUPTED) return 0;
  if (fused.result.compileCode != plain.result.compileCode || fused.result.vmCode != plain.result.vmCode ||
      fused.result.message != plain.result.message || fused.output != plain.output || fused.cells != plain.cells ||
      fused.tags != plain.tags) {
    std::fprintf(stderr, "fused and plain runs differ:\n  fused: %d/%d %s [%s]\n  plain: %d/%d %s [%s]\n",
                 fused.result.compileCode, fused.result.vmCode, fused.result.message.c_str(), fused.output.c_str(),
                 plain.result.compileCode, plain.result.vmCode, plain.result.message.c_str(), plain.output.c_str());
    std::abort();
  }
  return 0;
}
