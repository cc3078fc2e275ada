// torven-forth: runs Forth source files and text in one engine, as Torven's File Open does, or
// reads standard input line by line, as the window's Forth console does.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

#include "LineEditor.h"
#include "forth/ForthFiles.h"
#include "forth/ForthSourceFile.h"
#include "forth/ForthVm.h"

using namespace torven;

namespace {

// The engine Ctrl+C stops (set once, in main).
ForthEngine* g_engine = nullptr;

void OnInterrupt(int) {
  if (g_engine) g_engine->Interrupt();
}

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: torven-forth [FILE | -e TEXT | -]...\n"
               "Compiles and runs each Forth source file (\".4th\" is added to a name without a\n"
               "period) or TEXT in order, in one engine: words and the data stack carry over.\n"
               "Without FILE, or for -, reads standard input line by line (with a prompt and a\n"
               "history on a terminal; Ctrl+D ends it). Output goes to standard output,\n"
               "messages to standard error. Ctrl+C stops the run (\"Stopped.\"; no later file\n"
               "runs; on a terminal the prompt comes back).\n"
               "Exit status: 0 when everything compiled and ran, 1 otherwise.\n");
}

// Standard output that remembers whether the last character written ended a line, so that
// the prompt starts on a line of its own.
class LineTrackingBuffer : public std::streambuf {
 public:
  explicit LineTrackingBuffer(std::streambuf* to) : m_to(to) {}
  bool AtLineStart() const { return m_last == '\n'; }

 protected:
  int overflow(int c) override {
    if (c == EOF) return 0;
    m_last = static_cast<char>(c);
    return m_to->sputc(static_cast<char>(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n > 0) m_last = s[n - 1];
    return m_to->sputn(s, n);
  }
  int sync() override { return m_to->pubsync(); }

 private:
  std::streambuf* m_to;
  char m_last = '\n';
};

// Reads standard input a line at a time, each run as typed text; returns the exit status.
int ReadStandardInput(ForthEngine& engine) {
  const bool terminal = isatty(STDIN_FILENO);
  LineTrackingBuffer buffer(std::cout.rdbuf());
  std::ostream out(&buffer);
  int status = 0;
  LineEditor editor;
  // A pipe or file is read in bounded lines, and Ctrl+C reaches a read that waits.
  ForthSourceFile source(engine.interrupt);
  std::istream piped(&source);
  if (!terminal && !source.Adopt(STDIN_FILENO)) return 1;
  for (std::uint32_t number = 1;; ++number) {
    std::string line;
    if (terminal) {
      out.flush();
      std::optional<std::string> typed =
          editor.Read(engine.compiler.compiling ? "...  " : "forth> ");
      if (!typed) break;  // Ctrl+D
      line = std::move(*typed);
      engine.ClearInterrupt();
    } else {
      const ForthLineRead read = ForthReadLine(piped, line);
      if (source.Interrupted()) {
        std::fprintf(stderr, "Stopped.\n");
        status = 1;
        break;
      }
      if (read == ForthLineRead::TooLong) {
        std::fprintf(stderr, "Forth Compiler error %d: %s (input line %u)\n",
                     FORTH_COMPILE_LINE_TOO_LONG,
                     ForthCompileMeaning(FORTH_COMPILE_LINE_TOO_LONG), number);
        status = 1;
        break;
      }
      if (read == ForthLineRead::End) break;
    }
    ForthFileResult r = RunForthSource(engine, line, out, "input", number);
    out.flush();
    if (r.compileCode == FORTH_COMPILE_UNFINISHED) continue;  // the definition goes on
    if (terminal && !buffer.AtLineStart()) out << std::endl;
    if (r.message.empty()) continue;
    std::fprintf(stderr, "%s\n", r.message.c_str());
    status = 1;
    if (r.Stopped() && !terminal) break;
  }
  // The output ends its last line, so that a shell's prompt or the next program's output
  // starts on a line of its own.
  if (!buffer.AtLineStart()) out << std::endl;
  if (engine.compiler.compiling) {
    std::fprintf(stderr, "%s\n", ForthFailureMessage(engine, FORTH_COMPILE_UNFINISHED, 0).c_str());
    status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  auto engine = std::make_unique<ForthEngine>();
  g_engine = engine.get();
  std::signal(SIGINT, OnInterrupt);
  std::ios::sync_with_stdio(false);
  int status = 0;
  if (argc < 2) status = ReadStandardInput(*engine);
  // Ctrl+C stops the whole run: the file it stopped and every one after it.
  for (int i = 1; i < argc && !engine->Interrupted(); ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      Usage(stdout);
      continue;
    }
    if (arg == "-") {
      status |= ReadStandardInput(*engine);
      continue;
    }
    ForthFileResult result;
    if (arg == "-e") {
      if (++i == argc) {
        Usage(stderr);
        status = 2;
        break;
      }
      result = RunForthSource(*engine, argv[i], std::cout);
    } else {
      result = RunForthFile(*engine, arg, std::cout);
    }
    std::cout.flush();
    if (!result.message.empty()) {
      std::fprintf(stderr, "%s\n", result.message.c_str());
      status = 1;
    }
  }
  std::signal(SIGINT, SIG_DFL);
  g_engine = nullptr;
  return status;
}
