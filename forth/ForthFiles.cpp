// Running a Forth source file: what File Open does with a ".4th" file, and the runner program.
#include "forth/ForthFiles.h"

#include <sstream>

#include "forth/ForthCompiler.h"

namespace {

// The final run of what the compilation left; a failed immediate run during the
// compilation counts as a VM error too, so that no failure passes unreported.
ForthFileResult Finish(ForthCode& code, int compileCode, std::ostream& out) {
  ForthFileResult result;
  result.compileCode = compileCode;
  int immediate = ForthTakeRunFailure();
  if (compileCode != 0) return result;
  result.vmCode = immediate;
  if (!code.Empty()) {
    int r = ForthRun(code, out);
    if (result.vmCode == 0) result.vmCode = r;
  }
  return result;
}

}  // namespace

ForthFileResult RunForthFile(const std::string& path, std::ostream& out) {
  ForthTakeRunFailure();
  ForthCode code;
  int r = ForthCompileInclude(code, path, out);
  // The one-line source ends after its INCLUDE: its closing EXIT is all that is left.
  if (r == 0) code.Emit(OP_EXIT);
  return Finish(code, r, out);
}

ForthFileResult RunForthSource(const std::string& source, std::ostream& out) {
  ForthTakeRunFailure();
  ForthCode code;
  std::istringstream in(source);
  int r = ForthCompile(code, in, out);
  return Finish(code, r, out);
}
