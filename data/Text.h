// Small helpers for typed text: the one place blanks around an answer are cut.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace torven {

// text without the blanks (spaces, tabs, carriage returns, line feeds) around it.
constexpr std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A keyword answer ("Rounded ", " XY"): trimmed, in lower case.
inline std::string Keyword(std::string_view text) {
  std::string word(Trimmed(text));
  for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return word;
}

}  // namespace torven
