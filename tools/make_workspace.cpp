// torven-mkworkspace: writes a workspace file (.tvw) from a text description.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "WorkspaceDescription.h"
#include "io/AtomicFile.h"

using namespace torven;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: torven-mkworkspace DESCRIPTION OUT.tvw\n");
    return 2;
  }
  // A description is a small text file: no device or pipe that never ends.
  struct stat st;
  if (stat(argv[1], &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size > (64 << 20))) {
    std::fprintf(stderr, "torven-mkworkspace: %s: not a text file of at most 64 MiB\n", argv[1]);
    return 1;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "torven-mkworkspace: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream source;
  source << in.rdbuf();
  WorkspaceFile description;
  std::string error;
  if (!ParseWorkspaceDescription(source.str(), description, error)) {
    std::fprintf(stderr, "torven-mkworkspace: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (const WriteResult written = WriteFileAtomically(argv[2], EncodeWorkspaceFile(description));
      !written.Ok()) {
    std::fprintf(stderr, "torven-mkworkspace: %s\n", written.message.c_str());
    return 1;
  }
  return 0;
}
