// Fuzz target: arbitrary bytes run as byte code, on an engine holding a few words and blocks.
#include <cstdint>
#include <memory>
#include <sstream>

#include "ForthWatchdog.h"
#include "forth/ForthCompiler.h"
#include "forth/ForthFiles.h"
#include "forth/ForthVm.h"

using namespace torven;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Watchdog* watchdog = new Watchdog;
  // A fresh engine for each input, holding a few words and blocks, so that findings
  // reproduce and memory kept by one input does not pile up.
  std::ostringstream setup;
  auto engine = std::make_unique<ForthEngine>();
  RunForthSource(*engine, ": W 1 + ; VARIABLE V CREATE B 16 ALLOT \" text\" DROP", setup);
  ForthCode code;
  code.EmitRaw(data, size);
  std::ostringstream out;
  watchdog->Arm(*engine);
  ForthRun(*engine, code, out);
  watchdog->Disarm();
  return 0;
}
