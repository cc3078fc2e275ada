// Running Forth source files: what stays between files, and how failures are reported.
#include <gtest/gtest.h>

#include "ForthTestSupport.h"
#include "TempDir.h"

using namespace torven;

namespace {
ForthOutcome RunFile(ForthEngine& engine, const std::string& path) {
  std::ostringstream out;
  ForthFileResult r = RunForthFile(engine, path, out);
  return {r.compileCode, r.vmCode, out.str()};
}
}  // namespace

TEST_F(ForthTest, FilesShareWordsAndTheStack) {
  TempDir dir;
  std::string lib = dir.Write("with blanks.4th", ": TWICE 2 * ;\n21");  // no final newline
  std::string main = dir.Write("main.4th", "TWICE .");
  ForthOutcome r = RunFile(E(), lib);
  EXPECT_EQ(r.compileCode, 0);
  EXPECT_EQ(r.vmCode, 0);
  EXPECT_EQ(r.output, "");
  r = RunFile(E(), main);
  EXPECT_EQ(r.vmCode, 0);
  EXPECT_EQ(r.output, "42 ");
}

TEST_F(ForthTest, FileFailuresAreReported) {
  TempDir dir;
  ForthOutcome r = RunFile(E(), dir.Write("typo.4th", ": GOOD 1 ;\nGOOD DUPP"));
  EXPECT_EQ(r.compileCode, FORTH_COMPILE_UNKNOWN);
  EXPECT_EQ(r.output, "\nDUPP\n");
  EXPECT_NE(ForthFindWord(E(), "GOOD"), nullptr);  // completed before the failure

  r = RunFile(E(), dir.Write("divide.4th", "1 0 /"));
  EXPECT_EQ(r.compileCode, 0);
  EXPECT_EQ(r.vmCode, FORTH_DIVISION_BY_ZERO);  // the file's last code, run after its include
  EXPECT_EQ(r.output, "");

  r = RunFile(E(), dir / "missing.4th");
  EXPECT_EQ(r.compileCode, FORTH_COMPILE_OPEN_FAILED);
  EXPECT_EQ(r.output, "\n" + (dir / "missing.4th") + "\n");
  // A folder is no file: as a Forth file and to INCLUDE.
  std::filesystem::create_directory(dir / "folder.4th");
  EXPECT_EQ(RunFile(E(), dir / "folder.4th").compileCode, FORTH_COMPILE_OPEN_FAILED);
  EXPECT_EQ(Run("INCLUDE " + (dir / "folder.4th")).compileCode, FORTH_COMPILE_OPEN_FAILED);

  std::string longPath = "/" + std::string(5000, 'x') + ".4th";
  EXPECT_EQ(RunFile(E(), longPath).compileCode, FORTH_COMPILE_OPEN_FAILED);

  r = RunFile(E(), dir.Write("open.4th", ": UNFINISHED 1"));
  EXPECT_EQ(r.compileCode, FORTH_COMPILE_UNFINISHED);
  EXPECT_TRUE(E().compiler.compiling);
  r = RunFile(E(), dir.Write("next.4th", "1 ."));
  EXPECT_EQ(r.compileCode, FORTH_COMPILE_NOT_INSIDE);  // still inside the definition
}
