// Running Forth source files: what stays between files, and how failures are reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <thread>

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

// Files that never end: an endless line is refused at its bound, and a pipe without a
// writer (or one that never stops) is left at an interrupt instead of holding the run.
TEST_F(ForthTest, EndlessFilesAreBoundedAndInterruptible) {
  TempDir dir;
  const std::string zero = dir / "zero.4th";
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  std::ostringstream out;
  ForthFileResult r = RunForthFile(E(), zero, out);
  EXPECT_EQ(r.compileCode, FORTH_COMPILE_LINE_TOO_LONG);
  EXPECT_EQ(r.message, "Forth Compiler error 14: a line longer than 65536 bytes (" + zero +
                           " line 1)");

  const std::string fifo = dir / "fifo.4th";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::signal(SIGPIPE, SIG_IGN);  // the writer learns of the reader's end from its write
  for (const bool withWriter : {false, true}) {
    SetUp();
    std::thread writer;
    std::atomic<bool> writing{withWriter};
    if (withWriter)
      writer = std::thread([&] {
        // Never blocking, so that it ends when told whatever the reader did: it waits for a
        // reader, then writes while the pipe has room.
        int fd = -1;
        while (writing && fd < 0) {
          fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (writing && fd >= 0) {
          if (::write(fd, "1 DROP\n", 7) >= 0) continue;
          if (errno != EAGAIN) break;  // the reader has gone
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fd >= 0) ::close(fd);
      });
    std::thread stop([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      E().Interrupt();
    });
    r = RunForthFile(E(), fifo, out);
    stop.join();
    writing = false;
    if (writer.joinable()) writer.join();
    EXPECT_EQ(r.compileCode, 0) << withWriter;
    EXPECT_EQ(r.vmCode, FORTH_INTERRUPTED) << withWriter;
    EXPECT_EQ(r.message, "Stopped.");
  }
}

// INCLUDE of a file by itself says so, not that the file cannot be opened.
TEST_F(ForthTest, IncludeTooDeepSaysSo) {
  TempDir dir;
  const std::string self = dir.Write("self.4th", "INCLUDE " + (dir / "self"));
  std::ostringstream out;
  const ForthFileResult r = RunForthFile(E(), self, out);
  EXPECT_EQ(r.message, "Forth Compiler error 13: INCLUDE nested more than 32 files deep (does a "
                       "file include itself?) " + self + " (" + self + " line 1)");
}

TEST_F(ForthTest, MessagesNameTheCodeTheWordAndTheLine) {
  TempDir dir;
  struct Case {
    const char* file;
    const char* source;
    const char* message;  // with FILE for the file's path
  } cases[] = {
      {"hello.4th", ": SQUARE DUP *\n 0 / ;\n2 SQUARE .\n",
       "Forth VM error 4: division by zero in SQUARE (FILE line 2)"},
      {"top.4th", "1 .\n\n1 0 /\n", "Forth VM error 4: division by zero (FILE line 3)"},
      {"first.4th", "1 IF 2 THN\n", "Forth Compiler error 11: unknown word THN (FILE line 1)"},
      {"open.4th", ": HALF 2 /\n", "Forth Compiler error 1: unfinished definition HALF (FILE line 1)"},
      {"else.4th", "\n\n  ELSE", "Forth Compiler error 4: ELSE without IF (FILE line 3)"},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::string path = dir.Write(c.file, c.source);
    std::ostringstream out;
    ForthFileResult r = RunForthFile(E(), path, out);
    std::string expected = c.message;
    expected.replace(expected.find("FILE"), 4, path);
    EXPECT_EQ(r.message, expected) << c.file;
  }
  // An included file names itself; the text that included it is named by its caller.
  SetUp();
  const std::string inner = dir.Write("inner.4th", "\n: BAD 1 0 MOD ;\n");
  std::ostringstream out;
  ForthFileResult r = RunForthSource(E(), "INCLUDE " + inner + "\nBAD", out, "input");
  EXPECT_EQ(r.message, "Forth VM error 4: division by zero in BAD (" + inner + " line 2)");
  r = RunForthSource(E(), "1\nINCLUDE " + (dir / "none.4th"), out, "input");
  EXPECT_EQ(r.message, "Forth Compiler error 8: cannot open file " + (dir / "none.4th") +
                           " (input line 2)");
  E().Interrupt();
  r = RunForthSource(E(), ": LOOPS BEGIN AGAIN ; LOOPS", out);
  EXPECT_EQ(r.message, "Stopped.");
  EXPECT_TRUE(r.Stopped());
}

