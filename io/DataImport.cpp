// Importing a text data file into a new real dataset of the workspace.
#include "io/DataImport.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "data/LargeAlloc.h"
#include "io/DataFile.h"

namespace torven {

namespace {

constexpr int kBlocksPerSlab = 16;

// Memory for n floats, or null.
std::shared_ptr<float[]> AllocateSlab(std::size_t n) {
  const std::size_t bytes = n * sizeof(float);
  void* p = AllocateZeroed(bytes);
  if (!p) return nullptr;
  try {
    return std::shared_ptr<float[]>(static_cast<float*>(p),
                                    [bytes](float* q) { ReleaseZeroed(q, bytes); });
  } catch (const std::bad_alloc&) {
    return nullptr;  // the shared_ptr constructor has already released p
  }
}

}  // namespace

std::string_view DatasetNameFor(std::string_view fileName) {
  if (fileName.size() <= DATASET_NAME_MAX) return fileName;
  std::size_t start = fileName.size() - DATASET_NAME_MAX;
  while (start < fileName.size() && (static_cast<unsigned char>(fileName[start]) & 0xC0) == 0x80)
    ++start;
  return fileName.substr(start);
}

std::unique_ptr<CDataset> MakeDatasetFromBlocks(std::vector<RowBlock>& blocks, int count, int k,
                                                std::string_view name, std::string_view header) {
  if (k != 1 && k != 2) return nullptr;
  std::unique_ptr<CDataset> dataset = NewDataset<C2D_Real>(count, name, header);
  if (!dataset) return nullptr;
  std::unique_ptr<float[]> rowNumbers;
  if (k == 1) {
    rowNumbers.reset(new (std::nothrow) float[ROWS_PER_BLOCK]);
    if (!rowNumbers) return nullptr;
  }
  int first = 0;
  for (RowBlock& block : blocks) {
    if (first >= count) break;
    int run = count - first < ROWS_PER_BLOCK ? count - first : ROWS_PER_BLOCK;
    if (k == 1) {
      for (int i = 0; i < run; ++i) rowNumbers[i] = static_cast<float>(first + i + 1);
      dataset->SetColumnsAt(rowNumbers.get(), block.get(), first, first + run - 1);
    } else {
      dataset->SetRows(block.get(), first, first + run - 1);
    }
    block.reset();
    first += run;
  }
  dataset->ComputeExtrema();
  return dataset;
}

int ImportDataFile(CWorkspace& workspace, std::string& name, const ColumnChooser& chooser,
                   CDataset** made, const ImportControl& control) {
  if (made) *made = nullptr;
  // A name without a period gets ".dat" appended, unless only the name as given exists (a
  // pipe such as /dev/fd/63 from `torven <(generate-data)`, a file without an extension).
  if (name.find('.') == std::string::npos) {
    const std::string withExtension = name + ".dat";
    if (access(withExtension.c_str(), F_OK) == 0 || access(name.c_str(), F_OK) != 0)
      name = withExtension;
  }
  auto runLong = [&](const std::function<void()>& work) {
    if (control.runLong) control.runLong(work);
    else work();
  };
  CDataFile file;
  file.SetCancelFlag(control.cancel);
  file.OpenRead(name);
  if (file.TakeFailed()) return IMPORT_CANNOT_OPEN;
  // The first line may be long in coming (a pipe, an endless line).
  int nColumns = 0;
  runLong([&] {
    file.FindFirstLine();
    nColumns = file.CountColumns();
  });
  if (file.Cancelled()) return IMPORT_CANCELLED;
  if (nColumns < 1) return IMPORT_NO_FIRST_LINE;

  std::vector<int> columns;
  if (nColumns <= 2) {
    for (int c = 0; c < nColumns; ++c) columns.push_back(c);
  } else if (chooser) {
    columns = chooser(nColumns);
  }
  if (columns.empty() || columns.size() > CHOOSER_MAX_COLUMNS) return 0;
  for (int c : columns)
    if (c < 0 || c >= nColumns) return 0;
  const int k = static_cast<int>(columns.size());

  int result = 0;
  std::unique_ptr<CDataset> dataset;
  runLong([&] {
    std::vector<RowBlock> blocks;
    const std::size_t blockFloats = static_cast<std::size_t>(ROWS_PER_BLOCK) * k;
    std::shared_ptr<float[]> slab;
    int slabFree = 0;
    int total = 0;
    int m;
    do {
      // The row count is an int: a file too long to count is treated as one too large to hold.
      if (total > INT_MAX - ROWS_PER_BLOCK) {
        result = IMPORT_NO_MEMORY;
        return;
      }
      if (slabFree == 0) {
        // Blocks come in slabs of several; the first slab holds one, for the many small files.
        slabFree = blocks.empty() ? 1 : kBlocksPerSlab;
        // A source without end (a pipe, a device) must not take all the memory there is.
        if (slabFree * blockFloats * sizeof(float) > MemoryThatCanBeHad()) {
          result = IMPORT_NO_MEMORY;
          return;
        }
        slab = AllocateSlab(slabFree * blockFloats);
        if (!slab) {
          result = IMPORT_NO_MEMORY;
          return;
        }
      }
      --slabFree;
      blocks.emplace_back(slab, slab.get() + slabFree * blockFloats);
      m = file.ReadRows(blocks.back().get(), k, columns.data());
      if (m < 1) break;
      total += m;
    } while (m == ROWS_PER_BLOCK);
    file.Close();
    slab.reset();
    if (file.Cancelled()) {
      result = IMPORT_CANCELLED;
      return;
    }
    dataset = MakeDatasetFromBlocks(blocks, total, k, DatasetNameFor(name), file.GetHeader());
    if (!dataset) {
      // More than two columns are counted, not kept; one or two that cannot be held are
      // refused whole.
      result = k <= 2 ? IMPORT_NO_MEMORY : total;
      return;
    }
    result = total;
  });
  // The workspace changes here, after the long part, beside nothing else.
  if (dataset) {
    CDataset* added = workspace.Add(std::move(dataset));
    if (made) *made = added;
  }
  return result;
}

}  // namespace torven
