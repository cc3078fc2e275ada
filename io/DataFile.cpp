// One text data file being read (header comment, rows of numbers) or written.
#include "io/DataFile.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "data/Dataset.h"
#include "io/NumberFormat.h"

namespace torven {

void DataFile::OpenRead(const std::string& name) {
  m_failed = !m_input.Open(name);
  if (m_failed) m_error = OpenFailureReason(name, errno);
}

bool DataFile::TakeFailed() {
  bool failed = m_failed;
  m_failed = false;
  return failed;
}

namespace {
// Lines looked at for the first line of data before a file is taken for one without any.
constexpr int kMaxLinesBeforeData = 10000;
}  // namespace

void DataFile::AppendHeader(std::string_view line) {
  if (m_header.size() >= DATASET_HEADER_MAX) return;
  m_header.append(line);
  m_header += '\n';
  m_header = std::string(CutText(m_header, DATASET_HEADER_MAX));
}

void DataFile::FindFirstLine(int skip) {
  m_header.clear();
  m_line.clear();
  m_namesCandidate.clear();
  m_columnNames.clear();
  m_firstDataLine = 0;
  m_problem = "it holds no line of numbers";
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
      m_problem = "it has " + std::to_string(number) + " lines, and " + std::to_string(skip) +
                     " were to be skipped";
      return;
    }
    AppendHeader(line);
  }
  if (!readNonBlank()) {
    m_problem = skip > 0 ? "it holds no line of numbers after the lines skipped"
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
      m_problem = "its header comment \"/*\" is never closed by \"*/\"";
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
    if (kind == LineKind::Other) m_namesCandidate.assign(line);
    if (scanned == kMaxLinesBeforeData) {
      m_problem = "no line of numbers in its first " + std::to_string(kMaxLinesBeforeData) +
                     " lines";
      return;
    }
    if (!read()) return;
  }
  m_problem.clear();
  m_firstDataLine = number;
  m_line.assign(line);
  m_layout = LayoutOf(line);
}

int DataFile::CountColumns() {
  m_columnNames.clear();
  m_columnCount = m_line.empty() ? 0 : ReadDataLine(m_line, m_layout, m_values, 0, nullptr, m_times);
  // Date-times on the first data line make their columns times from then on.
  m_timeColumns = 0;
  m_timeScales.assign(std::max(m_columnCount, 0), TimeScale{});
  if (m_columnCount > 0) {
    const std::vector<std::string> fields = SplitFields(m_line, m_layout, PARSE_MAX_VALUES);
    for (int c = 0; c < m_columnCount && c < static_cast<int>(fields.size()); ++c)
      if (std::isfinite(m_times[c]) && ParseDateTime(fields[c], m_timeScales[c].origin, &m_timeScales[c].zoneSeconds))
        m_timeColumns |= std::uint64_t(1) << c;
  }
  if (m_columnCount > 0 && !m_namesCandidate.empty() &&
      IsNamesRow(m_namesCandidate, m_layout, m_columnCount))
    m_columnNames = SplitFields(m_namesCandidate, m_layout, PARSE_MAX_VALUES);
  return m_columnCount;
}

std::optional<TimeScale> DataFile::ColumnTime(int column) const {
  if (column < 0 || column >= 64 || !(m_timeColumns >> column & 1)) return std::nullopt;
  return m_timeScales[column];
}

bool DataFile::OpenReadPart(const std::string& name, unsigned long long offset,
                             const DataFile& first) {
  if (!m_input.OpenAt(name, offset)) return false;
  m_startOffset = offset;
  m_layout = first.m_layout;
  m_columnCount = first.m_columnCount;
  m_timeColumns = first.m_timeColumns;
  m_timeScales = first.m_timeScales;
  m_firstLineUsed = true;  // no held line: the rows start at the offset
  return true;
}

bool DataFile::OpenReadPart(const std::string& name, unsigned long long offset, const FileLayout& layout,
                            int columnCount, int timeColumn, const TimeScale& scale) {
  if (columnCount < 1 || columnCount > PARSE_MAX_VALUES || timeColumn >= 64 || !m_input.OpenAt(name, offset))
    return false;
  m_startOffset = offset;
  m_layout = layout;
  m_columnCount = columnCount;
  m_timeScales.assign(static_cast<std::size_t>(columnCount), TimeScale{});
  m_timeColumns = 0;
  if (timeColumn >= 0 && timeColumn < columnCount) {
    m_timeColumns = std::uint64_t(1) << timeColumn;
    m_timeScales[static_cast<std::size_t>(timeColumn)] = scale;
  }
  m_firstLineUsed = true;
  return true;
}

void DataFile::ContinueFrom(const DataFile& second) {
  m_input.LiftLimit();
  m_input.SeekTo(second.Position());
  m_stop = second.m_stop;
  m_missing += second.m_missing;
  m_beyondFloat += second.m_beyondFloat;
}

void DataFile::SetLayout(const FileLayout& layout) {
  m_layout = layout;
  CountColumns();
}

bool DataFile::ReadRawDataLine(std::string& out) {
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

int DataFile::ReadRows(float* block, int k, const int* columns) {
  if (k < 1) return 0;
  int rows = 0;
  std::uint64_t spelled = 0;  // the fields of the line written as infinities
  auto store = [&]() {
    float* row = block + static_cast<std::size_t>(rows) * k;
    for (int j = 0; j < k; ++j) {
      const int c = columns[j];
      row[j] = c < 64 && (m_timeColumns >> c & 1) ? static_cast<float>(m_times[c] - m_timeScales[c].origin)
                                                  : m_values[c];
      m_missing += std::isnan(row[j]);
      // An infinity that was not written as one is a number beyond the float range.
      if (std::isinf(row[j]) && !(columns[j] < 64 && (spelled >> columns[j] & 1))) ++m_beyondFloat;
    }
    ++rows;
  };
  if (!m_firstLineUsed) {
    m_firstLineUsed = true;
    ReadDataLine(m_line, m_layout, m_values, m_columnCount, &spelled, m_times);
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
      if (m_timeColumns) return -1;  // date-times are read by the general path alone
      return spaces ? ParseSimpleLine(p, m_values)
                    : ParseSimpleDelimitedLine(p, m_values, m_layout.delimiter,
                                               m_layout.decimalComma, m_columnCount);
    };
    while (rows < ROWS_PER_BLOCK && p < end && (n = parse()) >= 0) {
      if ((shortLine = n < m_columnCount)) break;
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
    if ((n = ReadDataLine(line, m_layout, m_values, m_columnCount, &spelled, m_times)) < m_columnCount) {
      m_stop = Stop::ShortLine;
      break;
    }
    store();
    spelled = 0;
  }
  return rows;
}

bool DataFile::NextBlock() {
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
    if (ReadDataLine(line, m_layout, values, m_columnCount) < m_columnCount) return false;
    m_line.assign(line);
    m_firstLineUsed = false;
    m_stop = Stop::Full;
    return true;
  }
  return false;
}

bool DataFile::OpenWrite(const std::string& path) {
  m_output = std::make_unique<AtomicFile>(path);
  m_writeFailed = !m_output->Open();
  if (m_writeFailed) m_error = m_output->Error();
  return !m_writeFailed;
}

void DataFile::AppendLine(std::string_view text) {
  m_outBuffer.append(text);
  m_outBuffer += m_saveOptions.m_lineEnd == SaveOptions::LINE_END_UNIX ? "\n" : "\r\n";
}

void DataFile::WriteHeader(std::string_view text) {
  m_header = CutText(text, DATASET_HEADER_MAX);
  std::string_view comment;
  if (m_saveOptions.m_headerKind == SaveOptions::HEADER_TORVEN) {
    comment = m_header;
  } else if (m_saveOptions.m_headerKind == SaveOptions::HEADER_USER &&
             !m_saveOptions.m_userHeader.empty()) {
    comment = m_saveOptions.m_userHeader;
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

bool DataFile::WriteRows(const float* values, int rows, int columns, const WorkControl& control,
                         const TimeScale* firstColumnTime) {
  static const char* const kDelimiters[] = {" ", "\t", ","};
  int d = m_saveOptions.m_delimiter;
  const char* delimiter = kDelimiters[d >= 0 && d <= 2 ? d : 0];
  for (int i = 0; i < rows; ++i) {
    if (!control.Going(i, rows)) return false;
    for (int j = 0; j < columns; ++j) {
      const float v = *values++;
      if (j == 0 && firstColumnTime && std::isfinite(v)) {
        // The fewest decimals (a microsecond at most) that read back as the same float.
        const double t = firstColumnTime->origin + v;
        int decimals = 0;
        for (double scale = 1; decimals < 6; ++decimals, scale *= 10)
          if (static_cast<float>(std::round(t * scale) / scale - firstColumnTime->origin) == v) break;
        std::string text = FormatDateTime(firstColumnTime->origin + v, firstColumnTime->zoneSeconds,
                                          TimeParts::DateSecond, decimals);
        text[10] = 'T';
        m_outBuffer += text + (firstColumnTime->zoneSeconds ? ZoneText(firstColumnTime->zoneSeconds) : "Z");
      } else {
        AppendNumber(m_outBuffer, v, m_saveOptions.m_format);
      }
      m_outBuffer += delimiter;
    }
    AppendLine({});
    if (m_outBuffer.size() >= (1 << 20)) Flush();
  }
  return true;
}

void DataFile::Flush() {
  if (m_inMemory) return;  // the text stays in the buffer
  if (!m_writeFailed && m_output && !m_output->Write(m_outBuffer)) {
    m_writeFailed = true;
    m_error = m_output->Error();
  }
  m_outBuffer.clear();
}

bool DataFile::Close() {
  m_input.Close();
  if (!m_output) return true;
  Flush();
  if (!m_writeFailed && !m_output->Commit()) {
    m_writeFailed = true;
    m_error = m_output->Error();
  }
  m_output.reset();
  return !m_writeFailed;
}

}  // namespace torven
