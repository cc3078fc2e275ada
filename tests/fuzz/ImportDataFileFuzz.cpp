// Fuzz target: arbitrary bytes as a text data file. The first byte picks the column choice.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "io/DataImport.h"

using namespace torven;

namespace {
std::string& FilePath() {
  static std::string path = [] {
    std::string dir = "/tmp/torven-fuzz-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    return dir + "/input.dat";
  }();
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int choice = size > 0 ? data[0] : 0;
  FILE* f = std::fopen(FilePath().c_str(), "wb");
  if (!f) std::abort();
  if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);

  Workspace workspace;
  std::string name = FilePath();
  const ImportResult result = ImportDataFile(workspace, name, [choice](int n) {
    // Indexes from the choice byte, some of them out of range on purpose.
    std::vector<int> columns;
    for (int i = 0; i < (choice & 7); ++i) columns.push_back((choice >> 3) % (n + 2) - 1 + i);
    return columns;
  });
  if (result.Ok()) {
    // Every block's datasets hold its rows; together they hold every row read.
    if (result.made.empty() || workspace.GetCount() != static_cast<int>(result.made.size()))
      __builtin_trap();
    long long points = 0;
    for (Dataset* made : result.made) {
      points += made->GetPointCount();
      int first, last;
      made->GetRange(made->GetExtrema()[0], made->GetExtrema()[1], first, last);
    }
    if (points < result.rows) __builtin_trap();
  } else if (workspace.GetCount() != 0 || !result.made.empty()) {
    __builtin_trap();
  }

  // Read in two parts at once, the file gives exactly what one reader gave.
  Workspace twice;
  ImportControl parallel;
  parallel.parallelFrom = 1;
  const ImportResult two = ImportDataFile(twice, name, [choice](int n) {
    std::vector<int> columns;
    for (int i = 0; i < (choice & 7); ++i) columns.push_back((choice >> 3) % (n + 2) - 1 + i);
    return columns;
  }, parallel);
  if (two.code != result.code || two.rows != result.rows || two.missing != result.missing ||
      two.made.size() != result.made.size())
    __builtin_trap();
  for (std::size_t i = 0; i < two.made.size(); ++i) {
    const Dataset& a = *result.made[i];
    const Dataset& b = *two.made[i];
    if (a.GetPointCount() != b.GetPointCount() || a.GetName() != b.GetName() ||
        a.GetHeader() != b.GetHeader() ||
        std::memcmp(a.GetPoints(), b.GetPoints(), a.GetPointCount() * 2 * sizeof(float)) != 0)
      __builtin_trap();
  }
  return 0;
}
