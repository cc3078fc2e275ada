// How the reader takes the files that instruments, loggers, spreadsheets and scripts write:
// comment lines, a row of column names, missing values, semicolons with decimal commas,
// quoted fields and several blocks of data. A line of numbers that the plain rule reads
// whole is read by it, unchanged; these rules decide only what it would turn into zeros.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torven {

enum class LineKind {
  Blank,
  Comment,       // first non-blank characters #, %, ! or //
  SetSeparator,  // a line holding only &: the next dataset follows
  Other,
};
LineKind ClassifyLine(std::string_view line);

// How the fields of a line are separated, decided once per file from its first data line.
struct FileLayout {
  char delimiter = ' ';       // ';', ',', '\t', or ' ' (runs of spaces and tabs)
  bool decimalComma = false;  // with ';': "0,5" is 0.5
};
FileLayout LayoutOf(std::string_view firstDataLine);

// The fields of line by layout, quotes taken off ("a, b" is one field), blanks around each
// field trimmed; at most maxFields. Between blanks, a date followed by a time of day
// ("2026-12-17 14:03:05") is one field.
std::vector<std::string> SplitFields(std::string_view line, const FileLayout& layout,
                                     std::size_t maxFields);

// A field's value: a number (the whole field, as the plain rule reads a number; thousands
// separators aside), an infinity (inf, -inf, Infinity), or missing (NaN): empty, nan, NA, N/A,
// null, or anything else that is not wholly a number (a date, a time, "1st").
struct FieldValue {
  double value;
  bool missing;
  bool infinity = false;  // spelled as one
};
FieldValue ReadField(std::string_view field, bool decimalComma);

// Whether a field holds a number (or an infinity) at its start.
bool HoldsNumber(std::string_view field, bool decimalComma);

// Reads the numbers of one data line into values (PARSE_MAX_VALUES at most): the plain rule
// when every field it finds is wholly a number and there are at least columns of them,
// else the file's layout with missing values as NaN. Returns the number of fields; 0 for a
// line that ends the data as a blank one does (one beginning with a carriage return or an
// escape).
// spelledInfinities, when given, gets a bit for each field spelled as an infinity.
// times, when given, gets for each field the seconds since 1970 UTC of a date-time written
// there (ISO 8601), NaN for any other field.
int ReadDataLine(std::string_view line, const FileLayout& layout, float* values, int columns = 0,
                 std::uint64_t* spelledInfinities = nullptr, double* times = nullptr);

// Whether a field is written as a date or a time ("2024-01-01", "12:30:00",
// "2024-01-01T12:30"): digits joined by - / : (a point, T, Z, + and blanks besides).
bool LooksLikeTime(std::string_view field);

// Whether a line that is not a comment is a line of data: values alone (numbers, dates,
// times, words for a missing value), two or more values then a remark, or a label then two or
// more values alone. A line of a description that mixes words and numbers is none.
bool IsDataLine(std::string_view line);

// Whether a line is a row of names for a file whose first data line has columnCount fields:
// no field holds a number, and it has as many fields.
bool IsNamesRow(std::string_view line, const FileLayout& layout, int columnCount);

}  // namespace torven
