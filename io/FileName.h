// File names: ASCII upper case, and the extension a name's type is told by.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>

namespace torven {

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

// Whether the name's extension is one that image files have (whether or not this machine
// can write that kind): such a name is written as a picture of the plot or refused, never
// as a data file.
inline bool IsImagePath(const std::string& path) {
  static const char* const kImageExtensions[] = {
      "PNG", "SVG", "SVGZ", "PDF", "JPG", "JPEG", "JPE", "JFIF", "GIF", "BMP", "DIB",
      "TIF", "TIFF", "WEBP", "ICO", "CUR", "PPM", "PGM", "PBM", "PNM", "XPM", "XBM",
      "TGA", "ICNS", "HEIC", "HEIF", "AVIF", "JP2", "JXL", "EPS", "PS", "PSD", "EMF", "EXR"};
  const std::string ext = UpperExtension(path);
  return std::any_of(std::begin(kImageExtensions), std::end(kImageExtensions),
                     [&](const char* e) { return ext == e; });
}

}  // namespace torven
