// The save options record: how a dataset is written to a text data file.
#pragma once

#include <string>

namespace torven {

// Each field is the position of the chosen radio button in its group of the Save Options dialog.
struct SaveOptions {
  enum { HEADER_TORVEN = 0, HEADER_USER = 1, HEADER_NONE = 2 };
  enum { DELIMIT_SPACE = 0, DELIMIT_TAB = 1, DELIMIT_COMMA = 2 };
  enum { FORMAT_EXPONENTIAL = 0, FORMAT_FLOAT = 1, FORMAT_INTEGER = 2 };
  enum { LINE_END_DOS = 0, LINE_END_UNIX = 1 };

  int m_headerKind = HEADER_TORVEN;
  int m_delimiter = DELIMIT_SPACE;
  int m_format = FORMAT_EXPONENTIAL;
  int m_lineEnd = LINE_END_DOS;
  // The text typed beside the "User" button; written as the header comment when "User" is chosen.
  std::string m_userHeader;

  bool operator==(const SaveOptions&) const = default;
};

}  // namespace torven
