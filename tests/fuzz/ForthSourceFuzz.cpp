// Fuzz target: arbitrary text compiled and run as Forth source. A watchdog sets the
// interrupt flag, so that endless loops end as interrupted runs.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "ForthWatchdog.h"

#include "forth/ForthCompiler.h"
#include "forth/ForthFiles.h"
#include "forth/ForthVm.h"

using namespace torven;


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Watchdog* watchdog = new Watchdog;
  // A fresh engine for each input: a fresh dictionary and stacks keep inputs independent,
  // so that findings reproduce.
  auto engine = std::make_unique<ForthEngine>();
  std::string source(reinterpret_cast<const char*>(data), size);
  // INCLUDE would read files of this machine: keep the fuzzer to its own input.
  for (std::size_t at = 0; (at = source.find_first_of("iI", at)) != std::string::npos; ++at)
    if (source.compare(at + 1, 6, "NCLUDE") == 0 || source.compare(at + 1, 6, "nclude") == 0)
      source[at] = 'X';
  std::ostringstream out;
  watchdog->Arm(*engine);
  RunForthSource(*engine, source, out);
  watchdog->Disarm();
  return 0;
}
