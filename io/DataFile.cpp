// One text data file being read (header comment, rows of numbers) or written.
#include "io/DataFile.h"

#include "data/Dataset.h"
#include "io/NumberFormat.h"

namespace torven {

void CDataFile::OpenRead(const std::string& name) {
  m_bFailed = !m_input.Open(name);
}

bool CDataFile::TakeFailed() {
  bool failed = m_bFailed;
  m_bFailed = false;
  return failed;
}

void CDataFile::FindFirstLine() {
  m_strHeader.clear();
  m_strLine.clear();
  std::string_view line;
  auto readNonBlank = [&]() {
    while (m_input.ReadLine(line))
      if (!IsBlank(line)) return true;
    line = {};
    return false;
  };
  if (!readNonBlank()) return;
  if (line.find("/*") != std::string_view::npos) {
    // Only one comment, directly at the top; the text beside "/*" and "*/" is not kept.
    bool closed = false;
    while (m_input.ReadLine(line)) {
      if (line.find("*/") != std::string_view::npos) {
        closed = true;
        break;
      }
      if (m_strHeader.size() < DATASET_HEADER_MAX) {
        m_strHeader.append(line);
        m_strHeader += '\n';
        m_strHeader = std::string(CutText(m_strHeader, DATASET_HEADER_MAX));
      }
    }
    if (!closed || !readNonBlank()) return;
  }
  m_strLine.assign(line);
}

int CDataFile::CountColumns() {
  m_nColumns = ParseLine(m_strLine, m_values);
  return m_nColumns;
}

int CDataFile::ReadRows(float* block, int k, const int* columns) {
  if (k < 1) return 0;
  int rows = 0;
  auto store = [&]() {
    float* row = block + static_cast<std::size_t>(rows) * k;
    for (int j = 0; j < k; ++j) row[j] = m_values[columns[j]];
    ++rows;
  };
  if (!m_bFirstLineUsed) {
    m_bFirstLineUsed = true;
    ParseLine(m_strLine, m_values);
    store();
  }
  while (rows < ROWS_PER_BLOCK) {
    // Lines of plain space-separated numbers are read straight from the buffer; any other
    // line, or a buffer holding a comma, tab or NUL, takes the general path line by line.
    std::string_view lines = m_input.SimpleLines();
    const char* p = lines.data();
    const char* const end = p + lines.size();
    bool shortLine = false;
    int n;
    while (rows < ROWS_PER_BLOCK && p < end && (n = ParseSimpleLine(p, m_values)) >= 0) {
      if ((shortLine = n < m_nColumns)) break;
      store();
    }
    m_input.Consume(p - lines.data());
    if (shortLine || rows == ROWS_PER_BLOCK) break;
    std::string_view line;
    if (!m_input.ReadLine(line)) break;
    n = m_input.MayHoldComma() || m_input.MayHoldTab() ? ParseLine(line, m_values)
                                                       : ParseSpaceDelimited(line, m_values);
    if (n < m_nColumns) break;
    store();
  }
  return rows;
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

void CDataFile::WriteRows(const float* values, int rows, int columns) {
  static const char* const kDelimiters[] = {" ", "\t", ","};
  int d = m_saveOptions.m_nDelimiter;
  const char* delimiter = kDelimiters[d >= 0 && d <= 2 ? d : 0];
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      AppendNumber(m_outBuffer, *values++, m_saveOptions.m_nFormat);
      m_outBuffer += delimiter;
    }
    AppendLine({});
    if (m_outBuffer.size() >= (1 << 20)) Flush();
  }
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
