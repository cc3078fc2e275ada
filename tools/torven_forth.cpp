// torven-forth: runs Forth source files and text in one engine, as Torven's File Open does.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "forth/ForthFiles.h"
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
               "usage: torven-forth [FILE | -e TEXT]...\n"
               "Compiles and runs each Forth source file (\".4th\" is added to a name without a\n"
               "period) or TEXT in order, in one engine: words and the data stack carry over.\n"
               "Output goes to standard output. Ctrl+C stops the run (no later file runs).\n"
               "Exit status: 0 when everything compiled and ran, 1 otherwise.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  auto engine = std::make_unique<ForthEngine>();
  g_engine = engine.get();
  std::signal(SIGINT, OnInterrupt);
  std::ios::sync_with_stdio(false);
  int status = 0;
  // Ctrl+C stops the whole run: the file it stopped and every one after it.
  for (int i = 1; i < argc && !engine->Interrupted(); ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      Usage(stdout);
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
    if (result.compileCode != 0) {
      std::fprintf(stderr, "Forth Compiler error\n");
      status = 1;
    } else if (result.vmCode != 0) {
      std::fprintf(stderr, "Forth VM error\n");
      status = 1;
    }
  }
  std::signal(SIGINT, SIG_DFL);
  g_engine = nullptr;
  return status;
}
