// Fuzz target: arbitrary bytes as a workspace file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/WorkspaceFile.h"

using namespace torven;

// Writes each input to disk, loads it, traps if a failed load left datasets behind, then looks up
// the plot entries' names.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Made once per process, so later inputs overwrite the same file.
  static const std::string path = [] {
    std::string dir = "/tmp/torven-fuzz-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    return dir + "/input.tvw";
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  Workspace workspace;
  WorkspaceFile image;
  int code = LoadWorkspaceFile(workspace, path, image);
  if (code != WORKSPACE_FILE_READ && workspace.GetCount() != 0) __builtin_trap();
  // Runs after a failed load too, so whatever entries the image then holds must still be readable.
  for (const WorkspaceFile::PlotEntry& e : image.m_plotEntries)
    if (const std::string* name = image.GetEntryName(e)) workspace.FindByName(*name);
  return 0;
}
