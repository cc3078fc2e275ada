// Running Forth source files and text, as File Open does with a ".4th" file.
#pragma once

#include <ostream>
#include <string>

#include "forth/ForthVm.h"

namespace torven {

struct ForthFileResult {
  int compileCode = 0;  // non-zero: "Forth Compiler error"
  int vmCode = 0;       // non-zero: "Forth VM error" (also for a failed immediate run)
  // What a user is told when either is non-zero: "Forth VM error 4: division by zero in
  // SQUARE (hello.4th line 3)", "Forth Compiler error 11: unknown word THN (first.4th line
  // 1)", or "Stopped." for a run that was interrupted.
  std::string message;
  bool Stopped() const { return compileCode == 0 && vmCode == FORTH_INTERRUPTED; }
};

// Compiles and runs the file as the one-line source "include PATH" would, with the path
// handed over whole (blanks and all); the words and the data stack stay for later runs.
ForthFileResult RunForthFile(ForthEngine& engine, const std::string& path, std::ostream& out);
// Compiles and runs source text the same way; sourceName names it in messages, and its first
// line is numbered firstLine.
ForthFileResult RunForthSource(ForthEngine& engine, const std::string& source, std::ostream& out,
                               const std::string& sourceName = "", std::uint32_t firstLine = 1);
// The message for a compile or VM code, with the place the engine noted for it.
std::string ForthFailureMessage(const ForthEngine& engine, int compileCode, int vmCode);

}  // namespace torven
