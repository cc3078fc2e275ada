// Running a Forth source file: what File Open does with a ".4th" file, and the runner program.
#include "forth/ForthFiles.h"

#include <sstream>

#include "forth/ForthCompiler.h"

namespace torven {

namespace {

// The final run of what the compilation left; a failed immediate run during the
// compilation counts as a VM error too, so that no failure passes unreported.
ForthFileResult Finish(ForthEngine& engine, ForthCode& code, int compileCode, std::ostream& out) {
  ForthFileResult result;
  result.compileCode = compileCode;
  int immediate = ForthTakeRunFailure(engine);
  if (compileCode != 0) return result;
  result.vmCode = immediate;
  // A stop ends everything: what was compiled before it does not run.
  if (immediate != FORTH_INTERRUPTED && !code.Empty()) {
    int r = ForthRun(engine, code, out);
    if (result.vmCode == 0) result.vmCode = r;
  }
  return result;
}

ForthFileResult Finished(ForthEngine& engine, ForthFileResult result) {
  result.message = ForthFailureMessage(engine, result.compileCode, result.vmCode);
  return result;
}

std::string Place(const ForthFailurePlace& place) {
  if (place.line == 0) return "";
  std::string text = " (";
  if (!place.source.empty()) text += place.source + " ";
  return text + "line " + std::to_string(place.line) + ")";
}

}  // namespace

ForthFileResult RunForthFile(ForthEngine& engine, const std::string& path, std::ostream& out) {
  ForthTakeRunFailure(engine);
  ForthCode code;
  int r = ForthCompileInclude(engine, code, path, out);
  // The one-line source ends after its INCLUDE: its closing EXIT is all that is left.
  if (r == 0) code.Emit(OP_EXIT);
  return Finished(engine, Finish(engine, code, r, out));
}

ForthFileResult RunForthSource(ForthEngine& engine, const std::string& source, std::ostream& out,
                               const std::string& sourceName, std::uint32_t firstLine) {
  ForthTakeRunFailure(engine);
  ForthCode code;
  std::istringstream in(source);
  int r = ForthCompile(engine, code, in, out, sourceName, firstLine);
  return Finished(engine, Finish(engine, code, r, out));
}

std::string ForthFailureMessage(const ForthEngine& engine, int compileCode, int vmCode) {
  if (compileCode != 0) {
    const ForthFailurePlace& place = engine.compiler.failure;
    std::string text = "Forth Compiler error " + std::to_string(compileCode) + ": " +
                       ForthCompileMeaning(compileCode);
    const bool named = compileCode == FORTH_COMPILE_UNFINISHED ||
                       compileCode == FORTH_COMPILE_OPEN_FAILED ||
                       compileCode == FORTH_COMPILE_INCLUDE_DEPTH ||
                       compileCode == FORTH_COMPILE_READ_FAILED ||
                       compileCode == FORTH_COMPILE_UNKNOWN;
    if (named && !place.token.empty()) text += " " + place.token;
    return text + Place(place);
  }
  if (vmCode == FORTH_INTERRUPTED) return "Stopped.";
  if (vmCode == 0) return "";
  const ForthFailurePlace& place = engine.lastFailure;
  std::string text = "Forth VM error " + std::to_string(vmCode) + ": " + ForthCodeMeaning(engine, vmCode);
  if (!place.word.empty()) text += " in " + place.word;
  return text + Place(place);
}

}  // namespace torven
