// Times ImportDataFile on one file and reports rows, seconds, MB/s and peak memory.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "io/DataImport.h"

using namespace torven;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_import FILE\n");
    return 2;
  }
  struct stat st;
  // The size is taken before the import, so a missing file ends here untimed; it later gives the
  // MB/s.
  if (stat(argv[1], &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  Workspace workspace;
  std::string name = argv[1];
  auto start = std::chrono::steady_clock::now();
  const ImportResult r = ImportDataFile(workspace, name, {});
  const int rows = r.rows;
  Dataset* made = r.made.empty() ? nullptr : r.made.front();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // An import that succeeds but makes no dataset also counts as a failure, because made is
  // dereferenced below.
  if (!r.Ok() || !made) {
    std::fprintf(stderr, "import failed: %s\n", r.message.c_str());
    return 1;
  }
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  // Two 4-byte floats per point: 10,000,000 points give 80 MB.
  double datasetMB = made->GetPointCount() * 2.0 * sizeof(float) / 1e6;
  // On Linux ru_maxrss counts units of 1024 bytes, so 200,000 prints as 204.8 MB.
  std::printf("rows %d seconds %.3f MB/s %.0f peak_MB %.1f dataset_MB %.1f\n", rows, seconds,
              st.st_size / 1e6 / seconds, usage.ru_maxrss * 1024.0 / 1e6, datasetMB);
  return 0;
}
