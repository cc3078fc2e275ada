// Small helpers for typed text: the one place blanks around an answer are cut.
#pragma once

#include <string_view>

namespace torven {

// text without the blanks (spaces, tabs, carriage returns, line feeds) around it.
constexpr std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace torven
