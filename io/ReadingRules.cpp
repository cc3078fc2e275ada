// How the reader takes the files that instruments, loggers, spreadsheets and scripts write.
#include "io/ReadingRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/TimeText.h"
#include "io/ParseLine.h"

namespace torven {

namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlankChar(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankChar(s.back())) s.remove_suffix(1);
  return s;
}

// The end of s without blanks after it, a delimiter kept even when it is a blank (a tab).
std::string_view TrimEnd(std::string_view s, char delimiter) {
  while (!s.empty() && IsBlankChar(s.back()) && s.back() != delimiter) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// +1 or −1 for the spellings of an infinity, 0 for anything else.
int Infinity(std::string_view field) {
  int sign = 1;
  if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
    sign = field[0] == '-' ? -1 : 1;
    field.remove_prefix(1);
  }
  return EqualsNoCase(field, "inf") || EqualsNoCase(field, "infinity") ? sign : 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether digits are written in groups of three after a first of one to three, separated by
// separator ("1.234", "12 345 678"), an optional sign before them.
bool IsGrouped(std::string_view digits, char separator) {
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  std::size_t groups = 0, at = 0;
  for (;;) {
    const std::size_t next = digits.find(separator, at);
    const std::string_view group = digits.substr(at, next == std::string_view::npos ? next : next - at);
    if (group.empty() || group.size() > 3 || (groups > 0 && group.size() != 3)) return false;
    for (char c : group)
      if (!IsDigit(c)) return false;
    ++groups;
    if (next == std::string_view::npos) return groups > 1;
    at = next + 1;
  }
}

// A field as ConvertNumber reads it: its thousands separators taken out ("1,234.5"; with a
// decimal comma "1.234,5" or "1 234,5", a no-break space too) and a decimal comma made a point.
std::string_view AsPlainNumber(std::string_view field, bool decimalComma, std::string& scratch) {
  if (field.find(',') == std::string_view::npos) return field;
  scratch.assign(field);
  if (!decimalComma) {
    const std::size_t point = scratch.find_first_of(".eE");
    if (!IsGrouped(std::string_view(scratch).substr(0, point), ',')) return field;
    std::erase(scratch, ',');
    return scratch;
  }
  for (std::size_t at; (at = scratch.find("\xC2\xA0")) != std::string::npos;) scratch.replace(at, 2, " ");
  for (std::size_t at; (at = scratch.find("\xE2\x80\xAF")) != std::string::npos;) scratch.replace(at, 3, " ");
  const std::size_t comma = scratch.find(',');
  const std::string_view whole = std::string_view(scratch).substr(0, comma);
  for (char separator : {'.', ' '})
    if (IsGrouped(whole, separator)) {
      std::erase(scratch, separator);
      break;
    }
  for (char& c : scratch)
    if (c == ',') c = '.';
  return scratch;
}

// Fields of a line that split at one character, each taken whole between double quotes when
// it begins with one ("" inside stands for a quote).
void SplitAt(std::string_view line, char delimiter, std::size_t maxFields,
             std::vector<std::string>& fields) {
  std::size_t i = 0;
  for (;;) {
    if (fields.size() == maxFields) return;
    while (i < line.size() && (line[i] == ' ' || (line[i] == '\t' && delimiter != '\t'))) ++i;
    std::string field;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        field += line[i];
      }
      // Anything after the closing quote up to the delimiter belongs to the field.
      std::size_t next = line.find(delimiter, i);
      field.append(line.substr(i, next == std::string_view::npos ? line.size() - i : next - i));
      i = next;
    } else {
      std::size_t next = line.find(delimiter, i);
      field.assign(line.substr(i, next == std::string_view::npos ? line.size() - i : next - i));
      i = next;
    }
    fields.emplace_back(Trim(field));
    if (i == std::string_view::npos) return;
    ++i;  // past the delimiter
    // A delimiter that ends the line ends the fields too, as the plain rule has it (files are
    // written with one after the last value).
    if (TrimEnd(line.substr(i), delimiter).empty()) return;
  }
}

// Each field that is numbers separated by runs of blanks and tabs becomes those numbers.
void SplitNumbersAtBlanks(std::vector<std::string>& fields, std::size_t maxFields) {
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const std::string& field = fields[f];
    if (field.find_first_of(" \t") == std::string::npos) continue;
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < field.size();) {
      while (i < field.size() && IsBlankChar(field[i])) ++i;
      const std::size_t start = i;
      while (i < field.size() && !IsBlankChar(field[i])) ++i;
      if (i > start) parts.emplace_back(field.substr(start, i - start));
    }
    bool numbers = parts.size() > 1;
    for (const std::string& part : parts) numbers = numbers && HoldsNumber(part, false);
    if (!numbers) continue;
    fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(f));
    fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(f), parts.begin(), parts.end());
    f += parts.size() - 1;
  }
  if (fields.size() > maxFields) fields.resize(maxFields);
}

}  // namespace

LineKind ClassifyLine(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty()) return LineKind::Blank;
  if (t[0] == '#' || t[0] == '%' || t[0] == '!' || t.substr(0, 2) == "//") return LineKind::Comment;
  if (t == "&") return LineKind::SetSeparator;
  return LineKind::Other;
}

FileLayout LayoutOf(std::string_view line) {
  FileLayout layout;
  bool quoted = false;
  bool comma = false, tab = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ';') return FileLayout{';', true};
    comma = comma || c == ',';
    tab = tab || c == '\t';
  }
  layout.delimiter = comma ? ',' : tab ? '\t' : ' ';
  return layout;
}

std::vector<std::string> SplitFields(std::string_view line, const FileLayout& layout,
                                     std::size_t maxFields) {
  std::vector<std::string> fields;
  if (layout.delimiter != ' ') {
    SplitAt(line, layout.delimiter, maxFields, fields);
    // Blanks between numbers inside a cell ("1 2<TAB>3", "1 2,3", as files written by hand have
    // them) separate too; a cell of words ("New York") stays whole. Not with semicolons, whose
    // numbers may group their thousands with blanks.
    if (layout.delimiter != ';') SplitNumbersAtBlanks(fields, maxFields);
    return fields;
  }
  // Runs of blanks separate; a quoted field may hold blanks.
  std::size_t i = 0;
  while (fields.size() < maxFields) {
    while (i < line.size() && IsBlankChar(line[i])) ++i;
    if (i >= line.size()) break;
    std::string field;
    if (line[i] == '"') {
      std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) close = line.size();
      field.assign(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      std::size_t start = i;
      while (i < line.size() && !IsBlankChar(line[i])) ++i;
      field.assign(line.substr(start, i - start));
      // A date then a time of day: one date-time.
      std::size_t next = i;
      while (next < line.size() && IsBlankChar(line[next])) ++next;
      std::size_t end = next;
      while (end < line.size() && !IsBlankChar(line[end])) ++end;
      double seconds = 0;
      if (field.size() == 10 && end > next + 4 && line[next + 2] == ':' && ParseDateTime(field, seconds) &&
          ParseDateTime(field + " " + std::string(line.substr(next, end - next)), seconds)) {
        field += " " + std::string(line.substr(next, end - next));
        i = end;
      }
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

FieldValue ReadField(std::string_view field, bool decimalComma) {
  constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
  field = Trim(field);
  if (int sign = Infinity(field))
    return {sign * std::numeric_limits<double>::infinity(), false, true};
  std::string scratch;
  field = AsPlainNumber(field, decimalComma, scratch);
  const char* end;
  const double value = ConvertNumber(field, &end);
  // A number is the whole field: empty, nan, NA, N/A, null, text, and what only begins with
  // digits (a date 2024-01-01, a time 12:30:00, a name 1st) are missing.
  if (end == field.data() || end != field.data() + field.size()) return {kMissing, true};
  return {value, false};
}

bool HoldsNumber(std::string_view field, bool decimalComma) {
  return !ReadField(field, decimalComma).missing;
}

int ReadDataLine(std::string_view line, const FileLayout& layout, float* values, int columns,
                 std::uint64_t* spelledInfinities, double* times) {
  if (spelledInfinities) *spelledInfinities = 0;
  if (line.empty() || line[0] == '\r' || line[0] == 27) return 0;
  bool whole = false;
  const int n = ParseLine(line, values, nullptr, &whole);
  if ((whole && n >= columns) || n == 0) {
    if (times) std::fill(times, times + n, std::numeric_limits<double>::quiet_NaN());
    return n;
  }
  std::vector<std::string> fields = SplitFields(line, layout, PARSE_MAX_VALUES);
  // A row one short whose line ends in the delimiter ("3,") misses its last value.
  const std::string_view trimmed = TrimEnd(line, layout.delimiter);
  if (static_cast<int>(fields.size()) + 1 == columns && layout.delimiter != ' ' &&
      !trimmed.empty() && trimmed.back() == layout.delimiter)
    fields.emplace_back();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldValue v = ReadField(fields[i], layout.decimalComma);
    values[i] = static_cast<float>(v.value);
    if (times && !(v.missing && ParseDateTime(fields[i], times[i]))) times[i] = std::numeric_limits<double>::quiet_NaN();
    if (v.infinity && spelledInfinities) *spelledInfinities |= std::uint64_t(1) << i;
  }
  return static_cast<int>(fields.size());
}

bool LooksLikeTime(std::string_view field) {
  field = Trim(field);
  if (field.empty() || !IsDigit(field[0])) return false;
  bool separated = false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    const bool mark = c == '-' || c == '/' || c == ':';
    if (mark && (i + 1 == field.size() || !IsDigit(field[i + 1]))) return false;
    separated = separated || mark;
    if (!IsDigit(c) && !mark && c != '.' && c != 'T' && c != ' ' && c != 'Z' && c != '+')
      return false;
  }
  return separated;
}

bool IsDataLine(std::string_view line) {
  const FileLayout layout = LayoutOf(line);
  const std::vector<std::string> fields = SplitFields(line, layout, PARSE_MAX_VALUES);
  if (fields.empty()) return false;
  // Values: numbers, dates and times (not numbers yet, but values of a data line), and the
  // words that stand for a missing one.
  auto number = [&](const std::string& f) {
    return HoldsNumber(f, layout.decimalComma) || LooksLikeTime(f);
  };
  auto value = [&](const std::string& f) {
    if (number(f)) return true;
    const std::string_view t = Trim(f);
    return t.empty() || EqualsNoCase(t, "nan") || EqualsNoCase(t, "na") ||
           EqualsNoCase(t, "n/a") || EqualsNoCase(t, "null");
  };
  std::size_t numbers = 0, leading = 0;
  for (const std::string& f : fields) numbers += number(f);
  while (leading < fields.size() && value(fields[leading])) ++leading;
  if (numbers == 0) return false;
  // Cells of a delimited line: a value first, or values in most of them.
  if (layout.delimiter != ' ') return value(fields[0]) || 2 * numbers > fields.size();
  // Words between blanks: values alone; or two or more, then a remark ("1985 347  <-
  // interpolated"); or a label, then values alone ("run7 1.5 2.5"). A description that mixes
  // words and numbers ("b1 = 500 250", "Degrees of Freedom: 12", "11 Observations") is none.
  if (leading == fields.size() || leading >= 2) return true;
  if (leading > 0) return false;
  bool restValues = fields.size() >= 3;
  for (std::size_t i = 1; i < fields.size() && restValues; ++i) restValues = value(fields[i]);
  return restValues && 2 * numbers > fields.size();
}

bool IsNamesRow(std::string_view line, const FileLayout& layout, int columnCount) {
  const std::vector<std::string> fields = SplitFields(line, layout, PARSE_MAX_VALUES);
  if (static_cast<int>(fields.size()) != columnCount) return false;
  for (const std::string& f : fields)
    if (HoldsNumber(f, layout.decimalComma)) return false;
  return true;
}

}  // namespace torven
