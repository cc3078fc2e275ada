// File names: ASCII upper case, and the extension a name's type is told by.
#pragma once

#include <string>

// The text with a–z made A–Z (file names are compared this way, whatever the locale).
inline std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The text after the last period of the file's name (not of a folder), in upper case;
// empty without one.
inline std::string UpperExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return UpperCase(path.substr(dot + 1));
}
