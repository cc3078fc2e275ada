// One text data file being read (header comment, rows of numbers) or written.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <string_view>

#include "data/SaveOptions.h"
#include "io/AtomicFile.h"
#include "io/LineReader.h"
#include "io/ParseLine.h"

namespace torven {

constexpr int ROWS_PER_BLOCK = 65536;

class CDataFile {
 public:
  CDataFile() = default;

  // Reading. After OpenRead, TakeFailed tells whether the file could not be opened.
  void OpenRead(const std::string& name);
  bool TakeFailed();
  void SetCancelFlag(const std::atomic<bool>* flag) { m_input.SetCancelFlag(flag); }
  bool Cancelled() const { return m_input.Cancelled(); }
  // Reads the header comment (at most DATASET_HEADER_MAX characters are kept) and holds the
  // first data line.
  void FindFirstLine();
  int CountColumns();
  // Stores up to ROWS_PER_BLOCK rows of k chosen values into block; returns the rows stored.
  int ReadRows(float* block, int k, const int* columns);
  const std::string& GetHeader() const { return m_strHeader; }
  int GetColumnCount() const { return m_nColumns; }

  // Writing, through a temporary file that replaces the target only on Close.
  bool OpenWrite(const std::string& path);
  void SetSaveOptions(const CSaveOptions& options) { m_saveOptions = options; }
  void WriteHeader(std::string_view text);
  void WriteRows(const float* values, int rows, int columns);
  // Finishes a write; false when any part of it failed (the old file is then untouched).
  bool Close();
  // Writing into memory instead: everything written since, taken at once.
  void OpenWriteMemory() { m_bMemory = true; }
  std::string TakeText() { return std::exchange(m_outBuffer, {}); }
  const std::string& GetError() const { return m_strError; }

 private:
  void AppendLine(std::string_view text);  // text, then the chosen line end
  void Flush();

  std::string m_strLine;  // the first data line, held until the first ReadRows
  CSaveOptions m_saveOptions;
  LineReader m_input;
  std::unique_ptr<AtomicFile> m_pOutput;
  std::string m_outBuffer;
  bool m_bFailed = false;
  bool m_bWriteFailed = false;
  bool m_bMemory = false;
  int m_nColumns = 0;
  bool m_bFirstLineUsed = false;
  float m_values[PARSE_MAX_VALUES] = {};
  std::string m_strHeader;
  std::string m_strError;
};

}  // namespace torven
