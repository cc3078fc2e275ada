// The one rule by which typed or read text becomes numbers.
#include "io/ParseLine.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// from_chars reports a value beyond double's range without giving one; strtod gives infinity
// for a large magnitude and zero for a small one. Decide which from the decimal exponent.
double OutOfRangeValue(const char* p, const char* end) {
  long digitsBeforePoint = 0;
  long leadingZerosAfterPoint = 0;
  bool seenNonZero = false, afterPoint = false;
  for (; p < end && (IsDigit(*p) || (*p == '.' && !afterPoint)); ++p) {
    if (*p == '.') {
      afterPoint = true;
    } else if (*p != '0' || seenNonZero) {
      seenNonZero = true;
      if (!afterPoint) ++digitsBeforePoint;
    } else if (afterPoint) {
      ++leadingZerosAfterPoint;
    }
  }
  long exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    for (; p < end && IsDigit(*p); ++p)
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  long magnitude = exponent + (digitsBeforePoint > 0 ? digitsBeforePoint : -leadingZerosAfterPoint);
  return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace

double ConvertNumber(std::string_view text, const char** endOut) {
  const char* p = text.data();
  const char* end = p + text.size();
  if (endOut) *endOut = p;
  while (p < end && IsSpace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Only digits or a point followed by a digit start a number: "inf", "nan" and "0x" forms
  // that from_chars would accept are not numbers here.
  if (p >= end || !(IsDigit(*p) || (*p == '.' && p + 1 < end && IsDigit(p[1])))) return 0.0;
  double value = 0.0;
  auto [stop, ec] = std::from_chars(p, end, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    value = OutOfRangeValue(p, end);
  } else if (ec != std::errc()) {
    return 0.0;
  }
  if (endOut) *endOut = stop;
  return negative ? -value : value;
}

bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (c == '\0') break;
    if (c != ' ' && c != '\t' && c != '\n') return false;
  }
  return true;
}

int ParseLine(std::string_view text, float* values) {
  if (const void* nul = std::memchr(text.data(), '\0', text.size()))
    text = text.substr(0, static_cast<const char*>(nul) - text.data());
  if (text.empty() || text[0] == '\r' || text[0] == 27 || IsBlank(text)) return 0;

  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // The next comma and tab at or after the cursor, found once and reused until passed, so
  // a line costs one pass however many fields it has. null: none left in the line.
  const char* comma = static_cast<const char*>(std::memchr(begin, ',', text.size()));
  const char* tab = comma ? nullptr : static_cast<const char*>(std::memchr(begin, '\t', text.size()));
  const char* cursor = begin;
  int count = 0;
  while (cursor < end && count < PARSE_MAX_VALUES) {
    const std::size_t rest = end - cursor;
    if (comma && comma < cursor) {
      comma = static_cast<const char*>(std::memchr(cursor, ',', rest));
      if (!comma) tab = static_cast<const char*>(std::memchr(cursor, '\t', rest));
    }
    if (!comma && tab && tab < cursor) tab = static_cast<const char*>(std::memchr(cursor, '\t', rest));
    const char* delimiter = comma ? comma : tab;
    if (!delimiter) delimiter = static_cast<const char*>(std::memchr(cursor, ' ', rest));
    if (!delimiter) {
      values[count] = static_cast<float>(ConvertNumber({cursor, rest}));
      return count + 1;
    }
    if (delimiter == cursor) {
      if (*cursor != ' ') values[count++] = 0.0f;  // an empty comma or tab field
      ++cursor;
    } else {
      values[count++] = static_cast<float>(ConvertNumber({cursor, rest}));
      cursor = delimiter + 1;
    }
  }
  return count;
}
