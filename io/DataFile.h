// One text data file being read (header comment, rows of numbers) or written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/SaveOptions.h"
#include "data/TimeText.h"
#include "data/WorkControl.h"
#include "io/AtomicFile.h"
#include "io/LineReader.h"
#include "io/ParseLine.h"
#include "io/ReadingRules.h"

namespace torven {

constexpr int ROWS_PER_BLOCK = 65536;

class DataFile {
 public:
  DataFile() = default;

  // Reading. After OpenRead, TakeFailed tells whether the file could not be opened, and
  // GetError why.
  void OpenRead(const std::string& name);
  bool TakeFailed();
  void SetCancelFlag(const std::atomic<bool>* flag) { m_input.SetCancelFlag(flag); }
  bool Cancelled() const { return m_input.Cancelled(); }
  double Progress() const { return m_input.Progress(); }
  // Reads the header (at most DATASET_HEADER_MAX characters are kept: the "/*" comment at
  // the top, comment lines, and lines of text before the data) and holds the first data line.
  // skip lines are taken into the header first, whatever they hold.
  void FindFirstLine(int skip = 0);
  // The line number (from 1) of the first data line found; 0 for none.
  int FirstDataLineNumber() const { return m_firstDataLine; }
  // Why FindFirstLine found no data line, to tell the user; empty when it found one.
  const std::string& FirstLineProblem() const { return m_problem; }
  // The fields of the held line, stored as the column count; with the row of names before
  // it when there is one.
  int CountColumns();
  // Reads with this delimiter and decimal separator instead of those found (after
  // FindFirstLine; counts the columns again).
  void SetLayout(const FileLayout& layout);
  const FileLayout& GetLayout() const { return m_layout; }
  // The next line of data as it stands (comment lines skipped); false at a line that ends the
  // data or at the end of the file. For previews: ReadRows must not follow.
  bool ReadRawDataLine(std::string& line);
  // Stores up to ROWS_PER_BLOCK rows of k chosen values into block; returns the rows stored.
  // Comment lines between rows are skipped.
  int ReadRows(float* block, int k, const int* columns);
  // After ReadRows ended a block of data at a line holding only "&", or at one or two blank
  // lines with more data after them: holds the next block's first line and returns true.
  bool NextBlock();
  const std::string& GetHeader() const { return m_header; }
  const std::string& FirstDataLine() const { return m_line; }
  int GetColumnCount() const { return m_columnCount; }
  // Reading one file in two parts at once: this reader takes the rows from offset on (the
  // start of a line) as the rest of a file laid out as first's is; first stops at the limit.
  bool OpenReadPart(const std::string& name, unsigned long long offset, const DataFile& first);
  // The same for lines a file gained after it was read: its layout and column count, and the
  // column (−1: none) read as times on that scale.
  bool OpenReadPart(const std::string& name, unsigned long long offset, const FileLayout& layout,
                    int columnCount, int timeColumn, const TimeScale& scale);
  // Whether the last ReadRows ended at a line that ends the data (a blank, "&" or short line).
  bool EndedBlock() const { return m_stop != Stop::EndOfFile && m_stop != Stop::Full; }
  void SetLimit(unsigned long long offset) { m_input.SetLimit(offset); }
  void LiftLimit() { m_input.LiftLimit(); }
  unsigned long long StartOffset() const { return m_startOffset; }
  unsigned long long Position() const { return m_input.Position(); }
  bool CarriageReturnLines() const { return m_input.CarriageReturnLines(); }
  bool QuotesInFirstChunk() const { return m_input.QuotesInFirstChunk(); }
  unsigned long long FileSize() const { return m_input.Size(); }
  // Whether the last ReadRows ended at the end of the file (or the limit).
  bool EndedAtEnd() const { return m_stop == Stop::EndOfFile; }
  // Goes on where the second part stopped, as if this reader had read it.
  void ContinueFrom(const DataFile& second);
  // The names of the columns from the row of names; empty when the file has none.
  const std::vector<std::string>& GetColumnNames() const { return m_columnNames; }
  // When the column holds date-times: x is read as seconds after its first data line's time.
  std::optional<TimeScale> ColumnTime(int column) const;
  // Chosen values read as missing (NaN), over all ReadRows calls.
  long long GetMissingCount() const { return m_missing; }
  // Chosen values too large for a float, read as infinities, over all ReadRows calls.
  long long GetBeyondFloatCount() const { return m_beyondFloat; }

  // Writing, through a temporary file that replaces the target only on Close.
  bool OpenWrite(const std::string& path);
  void SetSaveOptions(const SaveOptions& options) { m_saveOptions = options; }
  void WriteHeader(std::string_view text);
  // False when control stopped it (the rows written so far stay in the temporary file).
  // With firstColumnTime the first value of each row is a time (seconds after the scale's
  // origin), written as an ISO 8601 date-time to the precision its float holds.
  bool WriteRows(const float* values, int rows, int columns, const WorkControl& control = {},
                 const TimeScale* firstColumnTime = nullptr);
  // Finishes a write; false when any part of it failed (the old file is then untouched).
  bool Close();
  // Ends a write without it: the temporary file goes, the old file stays as it was.
  void Abandon() { m_output.reset(); }
  // Writing into memory instead: everything written since, taken at once.
  void OpenWriteMemory() { m_inMemory = true; }
  std::string TakeText() { return std::exchange(m_outBuffer, {}); }
  const std::string& GetError() const { return m_error; }

 private:
  void AppendLine(std::string_view text);  // text, then the chosen line end
  void Flush();
  void AppendHeader(std::string_view line);

  // Why ReadRows stopped.
  enum class Stop { Full, EndOfFile, Blank, SetSeparator, ShortLine };

  std::string m_line;  // the first data line, held until the first ReadRows
  SaveOptions m_saveOptions;
  LineReader m_input;
  std::unique_ptr<AtomicFile> m_output;
  std::string m_outBuffer;
  bool m_failed = false;
  bool m_writeFailed = false;
  bool m_inMemory = false;
  int m_columnCount = 0;
  bool m_firstLineUsed = false;
  float m_values[PARSE_MAX_VALUES] = {};
  // Columns of date-times (found on the first data line): read as seconds after that line's
  // time, written with its UTC offset.
  std::uint64_t m_timeColumns = 0;
  double m_times[PARSE_MAX_VALUES] = {};
  std::vector<TimeScale> m_timeScales;
  std::string m_header;
  std::string m_error;
  std::string m_problem;
  std::string m_namesCandidate;  // the last line of text before the first data line
  std::vector<std::string> m_columnNames;
  FileLayout m_layout;
  Stop m_stop = Stop::Full;
  long long m_missing = 0;
  int m_firstDataLine = 0;
  long long m_beyondFloat = 0;
  unsigned long long m_startOffset = 0;  // of a second part
};

}  // namespace torven
