// Importing a text data file into a new real dataset of the workspace.
#include "io/DataImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "data/ExtremaFold.h"
#include "data/LargeAlloc.h"
#include "data/LevelOfDetail.h"
#include "io/DataFile.h"
#include "io/ParseLine.h"
#include "io/Sha256.h"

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

std::unique_ptr<Dataset> MakeDatasetFromBlocks(std::vector<RowBlock>& blocks, int count, int k,
                                                std::string_view name, std::string_view header) {
  if (k != 1 && k != 2) return nullptr;
  std::unique_ptr<Dataset> dataset = NewDataset<RealDataset>(count, name, header);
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

namespace {

// The name of a dataset read from fileName: block b (from 0) of the file, and its y column
// named yName when the block gives several datasets.
std::string BlockDatasetName(std::string_view fileName, int block, const std::string& yName) {
  std::string name(fileName);
  if (block > 0) name += " #" + std::to_string(block + 1);
  if (!yName.empty()) name += ": " + yName;
  return std::string(DatasetNameFor(name));
}

// The offset of the first line that starts after offset in the file (after its next line
// feed); 0 when there is none within 1 MiB.
unsigned long long LineStartAfter(const std::string& path, unsigned long long offset) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<char> buffer(1 << 20);
  const ssize_t n = pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
  ::close(fd);
  if (n <= 0) return 0;
  const void* lf = std::memchr(buffer.data(), '\n', static_cast<std::size_t>(n));
  return lf ? offset + (static_cast<const char*>(lf) - buffer.data()) + 1 : 0;
}

// Rows of k values in blocks, each block holding rows of them.
struct Run {
  RowBlock block;
  int rows;
};

// A dataset of count points from runs of rows of k values: x from column xColumn (-1: the
// row number), y from column yColumn. With release, each run is let go once copied (the
// last dataset made from them). The points are folded (extrema, x order, summary) as they
// are copied, while in the cache; from parallelFrom points on, the later half is copied and
// folded on a second thread.
std::unique_ptr<Dataset> MakeDatasetFromRuns(std::vector<Run>& runs, int count, int k, int xColumn,
                                              int yColumn, std::string_view name,
                                              std::string_view header, bool release,
                                              int parallelFrom) {
  std::unique_ptr<Dataset> dataset = NewDataset<RealDataset>(count, name, header);
  if (!dataset) return nullptr;
  float* const points = dataset->GetPoints();
  constexpr int kFoldBlock = LevelOfDetail::kFanout;
  // Copies runs [from, to), the first of them starting at point first, and folds them into a
  // fold of the points from first on: whole summary blocks as they are complete, the rest at
  // the end.
  auto copy = [&](std::size_t from, std::size_t to, int first, ExtremaFold& fold) {
    int row = first, folded = first;
    for (std::size_t r = from; r < to; ++r) {
      const float* values = runs[r].block.get();
      float* point = points + 2 * static_cast<std::size_t>(row);
      for (int i = 0; i < runs[r].rows; ++i, values += k) {
        *point++ = xColumn < 0 ? static_cast<float>(row + i + 1) : values[xColumn];
        *point++ = values[yColumn];
      }
      row += runs[r].rows;
      if (release) runs[r].block.reset();
      const int whole = r + 1 == to ? row : first + (row - first) / kFoldBlock * kFoldBlock;
      fold.Fold(folded - first, whole - folded);
      folded = whole;
    }
  };
  // The later half starts at the boundary of runs nearest the middle that begins a summary
  // block.
  std::size_t split = runs.size();
  int splitRow = count;
  if (count >= parallelFrom) {
    int row = 0;
    for (std::size_t r = 0; r < runs.size(); row += runs[r++].rows)
      if (row > 0 && row % kFoldBlock == 0 &&
          std::abs(row - count / 2) < std::abs(splitRow - count / 2))
        split = r, splitRow = row;
  }
  ExtremaFold fold(points, splitRow);
  if (split < runs.size()) {
    ExtremaFold later(points + 2 * static_cast<std::size_t>(splitRow), count - splitRow);
    std::thread second;
    try {
      second = std::thread([&] { copy(split, runs.size(), splitRow, later); });
    } catch (const std::system_error&) {
      copy(split, runs.size(), splitRow, later);  // no thread to be had: in turn
    }
    copy(0, split, 0, fold);
    if (second.joinable()) second.join();
    fold.Append(std::move(later));
  } else {
    copy(0, runs.size(), 0, fold);
  }
  if (count == 0 || !dataset->TakeExtrema(fold)) dataset->ComputeExtrema();
  return dataset;
}

// Reads the rows of one block of data from file into runs: false with code set when memory
// cannot be had.
bool ReadBlockRows(DataFile& file, int k, const std::vector<int>& columns, std::vector<Run>& runs,
                   int& total, int rowsBefore, ImportCode& code, std::atomic<double>* progress) {
  const std::size_t blockFloats = static_cast<std::size_t>(ROWS_PER_BLOCK) * k;
  std::shared_ptr<float[]> slab;
  int slabFree = 0;
  bool first = true;
  for (;;) {
    // The row count is an int: a file too long to count is treated as one too large to hold.
    if (total > INT_MAX - ROWS_PER_BLOCK || rowsBefore > INT_MAX - ROWS_PER_BLOCK - total) {
      code = ImportCode::NoMemory;
      return false;
    }
    if (slabFree == 0) {
      // Blocks come in slabs of several; the first slab holds one, for the many small files.
      slabFree = first ? 1 : kBlocksPerSlab;
      first = false;
      // A source without end (a pipe, a device) must not take all the memory there is.
      if (slabFree * blockFloats * sizeof(float) > MemoryThatCanBeHad() ||
          !(slab = AllocateSlab(slabFree * blockFloats))) {
        code = ImportCode::NoMemory;
        return false;
      }
    }
    --slabFree;
    RowBlock block(slab, slab.get() + slabFree * blockFloats);
    const int m = file.ReadRows(block.get(), k, columns.data());
    if (progress) progress->store(file.Progress(), std::memory_order_relaxed);
    if (m > 0) runs.push_back(Run{std::move(block), m});
    total += std::max(m, 0);
    if (m < ROWS_PER_BLOCK) return true;
  }
}

}  // namespace

ImportResult ImportDataFile(Workspace& workspace, std::string& name, const ColumnChooser& chooser,
                            const ImportControl& control) {
  ImportResult result;
  const std::string given = name;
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
  // The digest is made by a thread of its own from the start, beside finding the data, the
  // column question and the reading of the rows: the hash (the processor's SHA instructions)
  // keeps pace with the parsing, and what it costs hides behind the work that uses one core.
  std::string digest;
  std::thread hasher;
  if (control.digest)
    hasher = std::thread([&digest, path = name, stop = control.cancel] { digest = Sha256OfFile(path, stop); });
  struct Joined {
    std::thread& thread;
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
  } joined{hasher};
  DataFile file;
  file.SetCancelFlag(control.cancel);
  // A pipe's writer and the first line may be long in coming (a pipe, an endless line).
  int columnCount = 0;
  bool opened = false;
  runLong([&] {
    file.OpenRead(name);
    opened = !file.TakeFailed();
    if (!opened) return;
    file.FindFirstLine(control.skipLines);
    columnCount = file.CountColumns();
  });
  if (file.Cancelled()) {
    result.code = ImportCode::Cancelled;
    return result;
  }
  if (!opened) {
    result.code = ImportCode::CannotOpen;
    result.message = file.GetError();
    return result;
  }
  if (columnCount >= 1 && control.layout) {
    file.SetLayout(*control.layout);
    columnCount = file.GetColumnCount();
  }
  if (columnCount < 1) {
    result.code = ImportCode::NoFirstLine;
    result.message = file.FirstLineProblem();
    return result;
  }

  std::vector<int> columns;
  if (control.columns) {
    columns = *control.columns;
  } else if (columnCount <= 2) {
    for (int c = 0; c < columnCount; ++c) columns.push_back(c);
  } else if (chooser) {
    columns = chooser(columnCount);
    // The answer said where the data starts: read again from the top, the columns kept.
    if (control.askedSkip && *control.askedSkip > 0 && control.skipLines == 0) {
      ImportControl again = control;
      again.skipLines = *control.askedSkip;
      again.askedSkip = nullptr;
      again.columns = columns;
      name = given;
      return ImportDataFile(workspace, name, chooser, again);
    }
  }
  result.message = ColumnChoiceProblem(columns, columnCount, "it");
  if (!result.message.empty()) return result;
  // The columns read into the blocks, and which of them is x.
  const bool rowNumberX = columns.size() == 1 || columns[0] < 0;
  if (columns[0] < 0) columns.erase(columns.begin());
  const int k = static_cast<int>(columns.size());
  const std::vector<std::string>& names = file.GetColumnNames();
  auto yName = [&](int j) {
    // A named column names its dataset, alone or beside others (two columns of one file opened
    // one after the other are told apart); without names one y column is the file's alone.
    if (!names.empty()) return names[columns[j]];
    if (k - !rowNumberX < 2) return std::string();
    return "column " + std::to_string(columns[j] + 1);
  };

  const std::string baseName =
      control.datasetName.empty() ? name
                                  : control.datasetName + (name != given ? ".dat" : "");
  std::vector<std::unique_ptr<Dataset>> datasets;
  std::size_t lastBlock = 0;       // the first dataset of the last block of data
  unsigned long long readTo = 0;   // the bytes read
  runLong([&] {
    int rowsOverall = 0;
    for (int block = 0;; ++block) {
      lastBlock = datasets.size();
      std::vector<Run> runs;
      int total = 0;
      // A large regular file is read in two parts at once, the second from the first line
      // after its middle; when the first part reads on to that line without stopping, the
      // second part's rows follow it, exactly as one reader would have read them.
      DataFile second;
      std::vector<Run> secondRuns;
      int secondTotal = 0;
      ImportCode secondCode = ImportCode::Ok;
      std::thread secondReader;
      const unsigned long long start = file.Position(), size = file.FileSize();
      // Not for a file with quotes at its start: a quoted field over several lines could hold
      // the middle, and the second part would not know it started inside one.
      if (block == 0 && size > start && size - start >= control.parallelFrom &&
          !file.CarriageReturnLines() && !file.QuotesInFirstChunk()) {
        const unsigned long long middle = LineStartAfter(name, start + (size - start) / 2);
        if (middle > start && middle < size && second.OpenReadPart(name, middle, file)) {
          second.SetCancelFlag(control.cancel);
          file.SetLimit(middle);
          secondReader = std::thread([&] {
            ReadBlockRows(second, k, columns, secondRuns, secondTotal, 0, secondCode, nullptr);
          });
        }
      }
      const bool read = ReadBlockRows(file, k, columns, runs, total, rowsOverall, result.code,
                                      control.progress);
      if (secondReader.joinable()) {
        secondReader.join();
        if (read && file.EndedAtEnd() && file.Position() == second.StartOffset()) {
          if (secondCode != ImportCode::Ok || total > INT_MAX - secondTotal) {
            result.code = secondCode != ImportCode::Ok ? secondCode : ImportCode::NoMemory;
            return;
          }
          for (Run& run : secondRuns) runs.push_back(std::move(run));
          total += secondTotal;
          file.ContinueFrom(second);
        } else {
          file.LiftLimit();  // the first part stopped before the middle: go on from there
        }
      }
      if (!read) return;
      if (file.Cancelled() || second.Cancelled()) {
        result.code = ImportCode::Cancelled;
        return;
      }
      const std::string header = file.GetHeader();
      for (int j = rowNumberX ? 0 : 1; j < k; ++j) {
        datasets.push_back(MakeDatasetFromRuns(runs, total, k, rowNumberX ? -1 : 0, j,
                                               BlockDatasetName(baseName, block, yName(j)), header,
                                               j == k - 1, control.parallelCopyFrom));
        if (!datasets.back()) {
          result.code = ImportCode::NoMemory;
          return;
        }
        if (!rowNumberX) datasets.back()->SetXTime(file.ColumnTime(columns[0]));
      }
      rowsOverall += total;
      if (!file.NextBlock()) break;
    }
    readTo = file.Position();
    file.Close();
    result.rows = rowsOverall;
    result.code = ImportCode::Ok;
  });
  if (!result.Ok()) return result;
  result.missing = file.GetMissingCount();
  result.beyondFloat = file.GetBeyondFloatCount();
  // The last block's datasets may take the lines the file gains later (a regular file).
  struct stat st;
  if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    for (std::size_t i = lastBlock; i < datasets.size(); ++i) {
      const FileLayout& layout = file.GetLayout();
      const int j = static_cast<int>(i - lastBlock) + (rowNumberX ? 0 : 1);
      datasets[i]->SetReadFromText(TextOrigin{layout.delimiter, layout.decimalComma, file.GetColumnCount(),
                                              rowNumberX ? -1 : columns[0], columns[j], readTo,
                                              static_cast<unsigned long long>(st.st_dev),
                                              static_cast<unsigned long long>(st.st_ino)});
    }
  // The workspace changes here, after the long part, beside nothing else.
  for (auto& dataset : datasets) result.made.push_back(workspace.Add(std::move(dataset)));
  if (!names.empty()) {
    if (!rowNumberX) result.xName = names[columns[0]];
    if (k - !rowNumberX == 1) result.yName = names[columns[k - 1]];
  }
  if (hasher.joinable()) hasher.join();
  result.digest = digest;
  return result;
}

bool PreviewDataFile(const std::string& path, int maxLines, DataFilePreview& preview,
                     int skip) {
  preview = DataFilePreview();
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  DataFile file;
  file.OpenRead(path);
  if (file.TakeFailed()) return false;
  file.FindFirstLine(skip);
  preview.firstDataLine = file.FirstDataLineNumber();
  preview.columns = file.CountColumns();
  preview.reason = file.FirstLineProblem();
  preview.names = file.GetColumnNames();
  preview.layout = file.GetLayout();
  std::string line;
  if (preview.columns > 0) preview.lines.push_back(file.FirstDataLine());
  while (static_cast<int>(preview.lines.size()) < maxLines && file.ReadRawDataLine(line))
    preview.lines.push_back(line);
  return true;
}

std::string ColumnChoiceProblem(const std::vector<int>& columns, long long columnCount,
                                const std::string& source) {
  if (columns.empty()) return "no columns were chosen";
  if (columns.size() > CHOOSER_MAX_COLUMNS)
    return "more than " + std::to_string(CHOOSER_MAX_COLUMNS) + " columns were chosen";
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] < (i == 0 && columns.size() > 1 ? -1 : 0) || columns[i] >= columnCount)
      return source + " has columns 1 to " + std::to_string(columnCount) +
             " (0 first for the row number as x)";
  return {};
}

std::vector<int> ColumnsTyped(const std::string& text) {
  std::vector<int> columns;
  if (text.empty()) return columns;
  float values[PARSE_MAX_VALUES];
  int n = ParseLine(text, values);
  // Typed from 1, truncated toward zero; columns may repeat and come in any order. 0 first
  // stands for the row number as x; a number beyond any column count names no column.
  for (int i = 0; i < n; ++i) {
    const float v = values[i];
    columns.push_back(v >= 0 && v < 1e6f ? static_cast<int>(v) - 1 : -2);
  }
  return columns;
}

}  // namespace torven
