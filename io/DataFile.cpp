// One text data file being read (header comment, rows of numbers) or written.
#include "io/DataFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "data/Dataset.h"
#include "io/NumberFormat.h"

namespace torven {

void CDataFile::OpenRead(const std::string& name) {
  m_bFailed = !m_input.Open(name);
  if (m_bFailed) m_strError = OpenFailureReason(name, errno);
}

bool CDataFile::TakeFailed() {
  bool failed = m_bFailed;
  m_bFailed = false;
  return failed;
}

namespace {
// Lines looked at for the first line of data before a file is taken for one without any.
constexpr int kMaxLinesBeforeData = 10000;
}  // namespace

void CDataFile::AppendHeader(std::string_view line) {
  if (m_strHeader.size() >= DATASET_HEADER_MAX) return;
  m_strHeader.append(line);
  m_strHeader += '\n';
  m_strHeader = std::string(CutText(m_strHeader, DATASET_HEADER_MAX));
}

void CDataFile::FindFirstLine(int skip) {
  m_strHeader.clear();
  m_strLine.clear();
  m_strNamesCandidate.clear();
  m_columnNames.clear();
  m_firstDataLine = 0;
  m_strProblem = "it holds no line of numbers";
  std::string_view line;
  int number = 0;  // of the line last read
  auto read = [&]() {
    if (!m_input.ReadLine(line)) return false;
    ++number;
    return true;
  };
  auto readNonBlank = [&]() {
    while (read())
      if (!IsBlank(line)) return true;
    line = {};
    return false;
  };
  // Lines the user said to skip join the header, whatever they hold.
  for (int i = 0; i < skip; ++i) {
    if (!read()) {
      m_strProblem = "it has " + std::to_string(number) + " lines, and " + std::to_string(skip) +
                     " were to be skipped";
      return;
    }
    AppendHeader(line);
  }
  if (!readNonBlank()) {
    m_strProblem = skip > 0 ? "it holds no line of numbers after the lines skipped"
                            : "it is empty or holds only blank lines";
    return;
  }
  if (skip == 0 && line.find("/*") != std::string_view::npos) {
    // Only one comment, directly at the top; the text beside "/*" and "*/" is not kept.
    bool closed = false;
    while (read()) {
      if (line.find("*/") != std::string_view::npos) {
        closed = true;
        break;
      }
      AppendHeader(line);
    }
    if (!closed) {
      m_strProblem = "its header comment \"/*\" is never closed by \"*/\"";
      return;
    }
    if (!readNonBlank()) return;
  }
  // Comment lines and lines of text before the data join the header.
  for (int scanned = 0;; ++scanned) {
    // A line beginning with a carriage return or an escape ends the search as it always did.
    if (!line.empty() && (line[0] == '\r' || line[0] == 27)) return;
    const LineKind kind = ClassifyLine(line);
    if (kind == LineKind::Other && IsDataLine(line)) break;
    if (kind == LineKind::Comment || kind == LineKind::Other) AppendHeader(line);
    if (kind == LineKind::Other) m_strNamesCandidate.assign(line);
    if (scanned == kMaxLinesBeforeData) {
      m_strProblem = "no line of numbers in its first " + std::to_string(kMaxLinesBeforeData) +
                     " lines";
      return;
    }
    if (!read()) return;
  }
  m_strProblem.clear();
  m_firstDataLine = number;
  m_strLine.assign(line);
  m_layout = LayoutOf(line);
}

int CDataFile::CountColumns() {
  m_columnNames.clear();
  m_nColumns = m_strLine.empty() ? 0 : ReadDataLine(m_strLine, m_layout, m_values);
  if (m_nColumns > 0 && !m_strNamesCandidate.empty() &&
      IsNamesRow(m_strNamesCandidate, m_layout, m_nColumns))
    m_columnNames = SplitFields(m_strNamesCandidate, m_layout, PARSE_MAX_VALUES);
  return m_nColumns;
}

bool CDataFile::OpenReadPart(const std::string& name, unsigned long long offset,
                             const CDataFile& first) {
  if (!m_input.OpenAt(name, offset)) return false;
  m_startOffset = offset;
  m_layout = first.m_layout;
  m_nColumns = first.m_nColumns;
  m_bFirstLineUsed = true;  // no held line: the rows start at the offset
  return true;
}

void CDataFile::ContinueFrom(const CDataFile& second) {
  m_input.LiftLimit();
  m_input.SeekTo(second.Position());
  m_stop = second.m_stop;
  m_nMissing += second.m_nMissing;
  m_nBeyondFloat += second.m_nBeyondFloat;
}

void CDataFile::SetLayout(const FileLayout& layout) {
  m_layout = layout;
  CountColumns();
}

bool CDataFile::ReadRawDataLine(std::string& out) {
  std::string_view line;
  while (m_input.ReadLine(line)) {
    const LineKind kind = ClassifyLine(line);
    if (kind == LineKind::Comment) continue;
    if (kind != LineKind::Other) return false;
    out.assign(line);
    return true;
  }
  return false;
}

int CDataFile::ReadRows(float* block, int k, const int* columns) {
  if (k < 1) return 0;
  int rows = 0;
  std::uint64_t spelled = 0;  // the fields of the line written as infinities
  auto store = [&]() {
    float* row = block + static_cast<std::size_t>(rows) * k;
    for (int j = 0; j < k; ++j) {
      row[j] = m_values[columns[j]];
      m_nMissing += std::isnan(row[j]);
      // An infinity that was not written as one is a number beyond the float range.
      if (std::isinf(row[j]) && !(columns[j] < 64 && (spelled >> columns[j] & 1))) ++m_nBeyondFloat;
    }
    ++rows;
  };
  if (!m_bFirstLineUsed) {
    m_bFirstLineUsed = true;
    ReadDataLine(m_strLine, m_layout, m_values, m_nColumns, &spelled);
    store();
  }
  spelled = 0;  // the fast readers take no spelled infinity
  m_stop = Stop::Full;
  while (rows < ROWS_PER_BLOCK) {
    // Lines of plain space-separated numbers are read straight from the buffer; any other
    // line, or a buffer holding a comma, tab or NUL, takes the general path line by line.
    // Files of one other delimiter have their own fast path, giving what the general path
    // gives.
    const bool spaces = m_layout.delimiter == ' ';
    std::string_view lines = spaces ? m_input.SimpleLines() : m_input.WholeLines();
    const char* p = lines.data();
    const char* const end = p + lines.size();
    bool shortLine = false;
    int n = 0;
    auto parse = [&] {
      return spaces ? ParseSimpleLine(p, m_values)
                    : ParseSimpleDelimitedLine(p, m_values, m_layout.delimiter,
                                               m_layout.decimalComma, m_nColumns);
    };
    while (rows < ROWS_PER_BLOCK && p < end && (n = parse()) >= 0) {
      if ((shortLine = n < m_nColumns)) break;
      store();
    }
    m_input.Consume(p - lines.data());
    if (shortLine) {
      m_stop = n == 0 ? Stop::Blank : Stop::ShortLine;
      break;
    }
    if (rows == ROWS_PER_BLOCK) break;
    std::string_view line;
    if (!m_input.ReadLine(line)) {
      m_stop = Stop::EndOfFile;
      break;
    }
    if (IsBlank(line)) {
      m_stop = Stop::Blank;
      break;
    }
    const LineKind kind = ClassifyLine(line);
    if (kind == LineKind::Comment) continue;
    if (kind == LineKind::SetSeparator) {
      m_stop = Stop::SetSeparator;
      break;
    }
    if ((n = ReadDataLine(line, m_layout, m_values, m_nColumns, &spelled)) < m_nColumns) {
      m_stop = Stop::ShortLine;
      break;
    }
    store();
    spelled = 0;
  }
  return rows;
}

bool CDataFile::NextBlock() {
  if (m_stop != Stop::Blank && m_stop != Stop::SetSeparator) return false;
  // Data goes on after one or two blank lines (the first already read), or anywhere after
  // a "&" line; comment lines between blocks are skipped.
  int blanks = m_stop == Stop::Blank ? 1 : 0;
  std::string_view line;
  while (m_input.ReadLine(line)) {
    if (IsBlank(line)) {
      if (m_stop == Stop::Blank && ++blanks > 2) return false;
      continue;
    }
    const LineKind kind = ClassifyLine(line);
    if (kind == LineKind::Comment) continue;
    if (kind != LineKind::Other || !IsDataLine(line)) return false;
    float values[PARSE_MAX_VALUES];
    if (ReadDataLine(line, m_layout, values, m_nColumns) < m_nColumns) return false;
    m_strLine.assign(line);
    m_bFirstLineUsed = false;
    m_stop = Stop::Full;
    return true;
  }
  return false;
}

bool CDataFile::OpenWrite(const std::string& path) {
  m_pOutput = std::make_unique<AtomicFile>(path);
  m_bWriteFailed = !m_pOutput->Open();
  if (m_bWriteFailed) m_strError = m_pOutput->Error();
  return !m_bWriteFailed;
}

void CDataFile::AppendLine(std::string_view text) {
  m_outBuffer.append(text);
  m_outBuffer += m_saveOptions.m_nLineEnd == CSaveOptions::LINE_END_UNIX ? "\n" : "\r\n";
}

void CDataFile::WriteHeader(std::string_view text) {
  m_strHeader = CutText(text, DATASET_HEADER_MAX);
  std::string_view comment;
  if (m_saveOptions.m_nHeader == CSaveOptions::HEADER_TORVEN) {
    comment = m_strHeader;
  } else if (m_saveOptions.m_nHeader == CSaveOptions::HEADER_USER &&
             !m_saveOptions.m_strUserHeader.empty()) {
    comment = m_saveOptions.m_strUserHeader;
  } else {
    return;
  }
  AppendLine("/*");
  while (!comment.empty()) {
    std::size_t lf = comment.find('\n');
    // A "*/" inside would end the comment there when the file is read back, and the rest of
    // the header would be read as data: it is written "* /".
    std::string line(comment.substr(0, lf));
    for (std::size_t at; (at = line.find("*/")) != std::string::npos;) line.replace(at, 2, "* /");
    AppendLine(line);
    comment.remove_prefix(lf == std::string_view::npos ? comment.size() : lf + 1);
  }
  AppendLine("*/");
}

bool CDataFile::WriteRows(const float* values, int rows, int columns, const WorkControl& control) {
  static const char* const kDelimiters[] = {" ", "\t", ","};
  int d = m_saveOptions.m_nDelimiter;
  const char* delimiter = kDelimiters[d >= 0 && d <= 2 ? d : 0];
  for (int i = 0; i < rows; ++i) {
    if (!control.Going(i, rows)) return false;
    for (int j = 0; j < columns; ++j) {
      AppendNumber(m_outBuffer, *values++, m_saveOptions.m_nFormat);
      m_outBuffer += delimiter;
    }
    AppendLine({});
    if (m_outBuffer.size() >= (1 << 20)) Flush();
  }
  return true;
}

void CDataFile::Flush() {
  if (m_bMemory) return;  // the text stays in the buffer
  if (!m_bWriteFailed && m_pOutput && !m_pOutput->Write(m_outBuffer)) {
    m_bWriteFailed = true;
    m_strError = m_pOutput->Error();
  }
  m_outBuffer.clear();
}

bool CDataFile::Close() {
  m_input.Close();
  if (!m_pOutput) return true;
  Flush();
  if (!m_bWriteFailed && !m_pOutput->Commit()) {
    m_bWriteFailed = true;
    m_strError = m_pOutput->Error();
  }
  m_pOutput.reset();
  return !m_bWriteFailed;
}

}  // namespace torven
