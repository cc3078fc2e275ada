// Importing a text data file into a new real dataset of the workspace.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Dataset.h"
#include "data/Outcome.h"
#include "data/Workspace.h"
#include "io/ReadingRules.h"

namespace torven {

// How reading a file ended.
enum class ImportCode {
  Ok,
  NothingChosen,  // no columns were chosen, or the choice was refused
  CannotOpen,
  NoFirstLine,  // no line of numbers (or, in an HDF5 file, no array to read)
  NoMemory,     // the rows would outgrow the memory that can be had, or a dataset cannot be
                // made: nothing is kept
  Cancelled,    // the cancel flag was set while reading
};

constexpr int CHOOSER_MAX_COLUMNS = 7;

// Asked for files of three or more columns: given the column count, returns the 0-based
// column indexes chosen, in order (the first becomes x, -1 for the row number); empty when
// none were chosen.
using ColumnChooser = std::function<std::vector<int>(int columnCount)>;

// The start of a text data file, for a preview before reading it: the first data line and
// the rows after it (comment lines left out), and what the reading rules found.
struct DataFilePreview {
  int columns = 0;                 // 0: no data line (reason says why)
  std::vector<std::string> names;  // from the names row, when there is one
  FileLayout layout;               // the delimiter and decimal separator found
  std::vector<std::string> lines;  // the first data lines as they stand
  int firstDataLine = 0;           // the line number (from 1) of the first of them
  std::string reason;
  // Whether the file asks for a closer look: three or more columns, a names row, or
  // semicolons with decimal commas.
  bool WorthShowing() const { return columns >= 3 || !names.empty() || layout.decimalComma; }
};
// At most maxLines data lines of the file at path (a regular file: a pipe could not be read
// again); false when it cannot be opened or is no regular file.
// skip: lines taken into the header before the first data line is looked for.
bool PreviewDataFile(const std::string& path, int maxLines, DataFilePreview& preview,
                     int skip = 0);

// Why columns (as a chooser gives them) cannot be read from source's columnCount columns: none
// chosen, more than CHOOSER_MAX_COLUMNS, or one outside them ("it has columns 1 to 4 …");
// empty when they can.
std::string ColumnChoiceProblem(const std::vector<int>& columns, long long columnCount,
                                const std::string& source);

// The columns typed in answer to the column question, for a chooser: from 1 (0 first: the row
// number as x); a number beyond any column count names no column (-2).
std::vector<int> ColumnsTyped(const std::string& text);

// A block of ROWS_PER_BLOCK rows of k floats. Blocks may share one allocation, which is
// released with the last block that uses it.
using RowBlock = std::shared_ptr<float[]>;

// How a long read is run and stopped.
struct ImportControl {
  // Set by another thread (Esc, Cancel, SIGTERM): reading stops, IMPORT_CANCELLED.
  const std::atomic<bool>* cancel = nullptr;
  // Runs each part of the work that may take long (everything but the column chooser),
  // e.g. beside an event loop; without it the parts run in place.
  std::function<void(const std::function<void()>&)> runLong;
  // Set to the part of the file read so far (0 … 1) as reading goes on, for a progress bar.
  std::atomic<double>* progress = nullptr;
  // The delimiter and decimal separator to read with, in place of those found, and the
  // columns to read, chosen beforehand (the chooser is then not asked).
  std::optional<FileLayout> layout;
  std::optional<std::vector<int>> columns;
  // Lines taken into the header before the first data line is looked for. A chooser may ask
  // for such lines with its answer (askedSkip, set before it returns): the file is then read
  // again from its start with them skipped, and the columns chosen are kept.
  int skipLines = 0;
  int* askedSkip = nullptr;
  // A regular file with at least this many bytes after its first line is read by two threads
  // at once (with the same result as one).
  unsigned long long parallelFrom = 64ull << 20;
  // A dataset of at least this many points is copied from the rows read by two threads (with
  // the same result as one).
  int parallelCopyFrom = 1 << 20;
  // What the datasets are named after (".dat" is added when the reader adds it to the file
  // name); the file name itself when empty.
  std::string datasetName;
  // The file's SHA-256 is computed beside the reading, into ImportResult::digest.
  bool digest = false;
};

// What an import came to: its code and why (the message: why the file could not be opened or
// held no data), and what it read.
struct ImportResult : Outcome<ImportCode> {
  ImportResult() { code = ImportCode::NothingChosen; }
  int rows = 0;  // the rows read over all blocks of data
  // The datasets added to the workspace, the first block's first first.
  std::vector<Dataset*> made;
  long long missing = 0;  // chosen values read as missing (NaN)
  long long beyondFloat = 0;  // chosen values too large for a float (read as infinities)
  // From the names row, when there is one: the x column's name (none for the row number)
  // and the y column's (none when several were read).
  std::string xName, yName;
  // Error column values below 0, taken as their size.
  long long negativeErrors = 0;
  // The file's SHA-256 when asked for and the file is a regular one ("" otherwise).
  std::string digest;
};

// Reads the file into new RealDataset datasets added to the workspace: one per block of data
// (blocks are separated by a "&" line, or by one or two blank lines), and in each block one
// per y column chosen. name gets ".dat" appended when it holds no period (unless only the
// name as given exists). Files of three or more columns ask the chooser: the first index
// chosen is x (-1: the row number), the others y; one index alone is y against the row
// number, as in a one-column file.
ImportResult ImportDataFile(Workspace& workspace, std::string& name, const ColumnChooser& chooser,
                            const ImportControl& control = {});

// Builds a RealDataset of count rows from the blocks for k = 1 (x = row number) or k = 2;
// null for any other k. Each block is released as soon as it has been copied.
std::unique_ptr<Dataset> MakeDatasetFromBlocks(std::vector<RowBlock>& blocks, int count, int k,
                                                std::string_view name, std::string_view header);

// The dataset name for a file name: its last DATASET_NAME_MAX bytes, the end being the part
// that tells files apart.
std::string_view DatasetNameFor(std::string_view fileName);

}  // namespace torven
