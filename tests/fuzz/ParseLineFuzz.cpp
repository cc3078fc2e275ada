// Fuzz target: arbitrary bytes as one line of numbers.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "io/ParseLine.h"
#include "io/ReadingRules.h"

using namespace torven;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  float values[PARSE_MAX_VALUES];
  int n = ParseLine(text, values);
  if (n < 0 || n > PARSE_MAX_VALUES) __builtin_trap();
  IsBlank(text);

  // The reader's paths for lines without commas and tabs give exactly ParseLine's result.
  if (text.find_first_of(std::string_view(",\t\0", 3)) == std::string_view::npos) {
    float fast[PARSE_MAX_VALUES];
    if (ParseSpaceDelimited(text, fast) != n || std::memcmp(fast, values, n * sizeof(float)) != 0)
      __builtin_trap();
    if (text.find('\n') == std::string_view::npos) {
      // As a whole line in the buffer, ended by a line feed (ParseLine sees it without).
      std::string line(text);
      line += '\n';
      const std::size_t length = line.size();
      line.append(SIMPLE_LINE_SLACK, '9');  // what the reader may look at past the line feed
      const char* p = line.data();
      int m = ParseSimpleLine(p, fast);
      std::string_view content = text;
      if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
      int expected = ParseLine(content, values);
      if (m >= 0 && (m != expected || p != line.data() + length ||
                     std::memcmp(fast, values, m * sizeof(float)) != 0))
        __builtin_trap();
      if (m < 0 && p != line.data()) __builtin_trap();
    }
  }

  // The reading rules: a line the plain rule reads as whole numbers reads the same under every
  // layout; otherwise the fields stay within bounds.
  bool whole = false;
  float plain[PARSE_MAX_VALUES];
  const int wholeCount = ParseLine(text, plain, nullptr, &whole);
  ClassifyLine(text);
  IsDataLine(text);
  for (const FileLayout layout :
       {LayoutOf(text), FileLayout{' ', false}, FileLayout{',', false}, FileLayout{';', true}}) {
    float read[PARSE_MAX_VALUES];
    const int m = ReadDataLine(text, layout, read, wholeCount);
    if (m < 0 || m > PARSE_MAX_VALUES) __builtin_trap();
    if (whole && !text.empty() && text[0] != '\r' && text[0] != 27 &&
        (m != wholeCount || std::memcmp(read, plain, m * sizeof(float)) != 0))
      __builtin_trap();
    IsNamesRow(text, layout, 2);
    // The fast path of a delimited file reads what the general path reads, or leaves it.
    if (layout.delimiter != ' ' && text.find('\n') == std::string_view::npos) {
      std::string line(text);
      line += '\n';
      line.append(SIMPLE_LINE_SLACK, '9');
      for (int columns : {1, 2, 3}) {
        const char* p = line.data();
        float fast[PARSE_MAX_VALUES], general[PARSE_MAX_VALUES];
        const int f = ParseSimpleDelimitedLine(p, fast, layout.delimiter, layout.decimalComma,
                                               columns);
        if (f < 0) continue;
        std::string_view content = text;
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        const int g = ReadDataLine(content, layout, general, columns);
        if (f != g || std::memcmp(fast, general, f * sizeof(float)) != 0) __builtin_trap();
      }
    }
  }

  // The short-decimal path of the conversion agrees with from_chars to the bit.
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
    double expected;
    auto r = std::from_chars(text.data(), text.data() + size, expected);
    if (r.ec == std::errc()) {
      const char* end;
      double got = ConvertNumber(text, &end);
      if (std::memcmp(&got, &expected, sizeof got) != 0 || end != r.ptr) __builtin_trap();
    }
  }
  return 0;
}
