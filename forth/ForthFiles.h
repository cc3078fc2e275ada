// Running Forth source files and text, as File Open does with a ".4th" file.
#pragma once

#include <ostream>
#include <string>

#include "forth/ForthVm.h"

namespace torven {

struct ForthFileResult {
  int compileCode = 0;  // non-zero: "Forth Compiler error"
  int vmCode = 0;       // non-zero: "Forth VM error" (also for a failed immediate run)
};

// Compiles and runs the file as the one-line source "include PATH" would, with the path
// handed over whole (blanks and all); the words and the data stack stay for later runs.
ForthFileResult RunForthFile(ForthEngine& engine, const std::string& path, std::ostream& out);
// Compiles and runs source text the same way.
ForthFileResult RunForthSource(ForthEngine& engine, const std::string& source, std::ostream& out);

}  // namespace torven
