// Fuzz target: arbitrary text compiled and run as Forth source. A watchdog sets the
// interrupt flag, so that endless loops end as interrupted runs.
#include <cstdint>
#include <sstream>
#include <string>

#include "ForthWatchdog.h"

#include "forth/ForthCompiler.h"
#include "forth/ForthFiles.h"
#include "forth/ForthVm.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Watchdog* watchdog = new Watchdog;
  static bool ready = (ForthInit(), true);
  (void)ready;
  std::string source(reinterpret_cast<const char*>(data), size);
  // INCLUDE would read files of this machine: keep the fuzzer to its own input.
  for (std::size_t at = 0; (at = source.find_first_of("iI", at)) != std::string::npos; ++at)
    if (source.compare(at + 1, 6, "NCLUDE") == 0 || source.compare(at + 1, 6, "nclude") == 0)
      source[at] = 'X';
  std::ostringstream out;
  watchdog->Arm();
  RunForthSource(source, out);
  watchdog->Disarm();
  // Start the next input from a known engine, as the window's File New does not: a fresh
  // dictionary and stacks keep inputs independent, so that findings reproduce.
  ForthShutdown();
  g_compiling = false;
  g_ifStack.clear();
  g_beginStack.clear();
  g_whileStack.clear();
  ForthInit();
  return 0;
}
