// Fuzz target: arbitrary bytes run as byte code, on an engine holding a few words and blocks.
#include <cstdint>
#include <sstream>

#include "ForthWatchdog.h"
#include "forth/ForthCompiler.h"
#include "forth/ForthHost.h"
#include "forth/ForthVm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Watchdog* watchdog = new Watchdog;
  static bool ready = [] {
    ForthInit();
    std::ostringstream out;
    RunForthSource(": W 1 + ; VARIABLE V CREATE B 16 ALLOT \" text\" DROP", out);
    return true;
  }();
  (void)ready;
  ForthCode code;
  code.EmitRaw(data, size);
  std::ostringstream out;
  watchdog->Arm();
  ForthRun(code, out);
  watchdog->Disarm();
  g_forthInterrupt = false;
  std::ostringstream drain;
  RunForthSource("ABORT", drain);
  return 0;
}
