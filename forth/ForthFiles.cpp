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
  if (!code.Empty()) {
    int r = ForthRun(engine, code, out);
    if (result.vmCode == 0) result.vmCode = r;
  }
  return result;
}

}  // namespace

ForthFileResult RunForthFile(ForthEngine& engine, const std::string& path, std::ostream& out) {
  ForthTakeRunFailure(engine);
  ForthCode code;
  int r = ForthCompileInclude(engine, code, path, out);
  // The one-line source ends after its INCLUDE: its closing EXIT is all that is left.
  if (r == 0) code.Emit(OP_EXIT);
  return Finish(engine, code, r, out);
}

ForthFileResult RunForthSource(ForthEngine& engine, const std::string& source, std::ostream& out) {
  ForthTakeRunFailure(engine);
  ForthCode code;
  std::istringstream in(source);
  int r = ForthCompile(engine, code, in, out);
  return Finish(engine, code, r, out);
}

}  // namespace torven
