// The one rule by which typed or read text becomes numbers.
#include "io/ParseLine.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

namespace torven {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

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

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kPow10Int[] = {1,
                                       10,
                                       100,
                                       1000,
                                       10000,
                                       100000,
                                       1000000,
                                       10000000,
                                       100000000,
                                       1000000000,
                                       10000000000,
                                       100000000000,
                                       1000000000000,
                                       10000000000000,
                                       100000000000000,
                                       1000000000000000};

// The eight bytes at q, the first in memory lowest.
[[gnu::always_inline]] inline std::uint64_t Load8(const char* q) {
  std::uint64_t v;
  std::memcpy(&v, q, sizeof v);
  return v;
}

// How many of the eight bytes in v, from the first, are digits before any other byte. A byte
// below '0' borrows and one above '9' carries only into the bytes after it, so the first byte
// flagged is the first that is no digit.
[[gnu::always_inline]] inline int LeadingDigits(std::uint64_t v) {
  const std::uint64_t other =
      ((v + 0x4646464646464646) | (v - 0x3030303030303030)) & 0x8080808080808080;
  return other ? __builtin_ctzll(other) >> 3 : 8;
}

// The value of the first n (1 to 8) digits in v: the digits are moved to the top bytes, zeros
// coming in before them, and combined in pairs, fours and eights.
[[gnu::always_inline]] inline std::uint64_t DigitsValue(std::uint64_t v, int n) {
  v -= 0x3030303030303030;
  v <<= 8 * (8 - n);
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FF) * 0x000F424000000064) +
       (((v >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >>
      32;
  return static_cast<std::uint32_t>(v);
}

// The run of digits at q, eight at a time: its value and its length, and q moved past it. A
// run longer than 15 reports 16 and stops there (the caller refuses it by its length). Reads
// up to 7 bytes past the first byte that is no digit.
[[gnu::always_inline]] inline std::uint64_t ReadDigitRun(const char*& q, int& length) {
  std::uint64_t v = Load8(q);
  int n = LeadingDigits(v);
  std::uint64_t value = n ? DigitsValue(v, n) : 0;
  q += n;
  length = n;
  if (n == 8) {
    v = Load8(q);
    n = LeadingDigits(v);
    if (n == 8) {
      length = 16;
      return 0;
    }
    if (n) value = value * kPow10Int[n] + DigitsValue(v, n);
    q += n;
    length += n;
  }
  return value;
}

// The common short decimal at p (digits with a point, an exponent), without a sign, read
// exactly: with at most 15 digits the mantissa is an exact double, and so is 10^e for
// |e| <= 22, so one multiplication or division rounds correctly and gives what from_chars
// gives. false: the text needs the general conversion. Unbounded, the text must end in a
// character that continues no number (the reader's lines end in a line feed), no end test is
// made, and the digits are read eight at a time, which looks at up to SIMPLE_LINE_SLACK - 1
// bytes past that character.
template <bool kBounded, char kPoint = '.'>
[[gnu::always_inline]] inline bool ReadShortDecimal(const char*& p, const char* end,
                                                    double& value) {
  auto more = [end](const char* q) { return !kBounded || q < end; };
  const char* q = p;
  std::uint64_t whole = 0, fraction = 0;
  int wholeDigits = 0, fractionDigits = 0;
  if constexpr (kBounded) {
    // Integer and fraction digits go to two separate sums, so that the two chains of
    // multiply-adds can overlap. A sum of more than 19 digits wraps; such numbers are refused
    // below by their digit count.
    const char* digits = q;
    for (; more(q) && IsDigit(*q); ++q) whole = whole * 10 + (*q - '0');
    wholeDigits = static_cast<int>(q - digits);
    if (more(q) && *q == kPoint) {
      digits = ++q;
      for (; more(q) && IsDigit(*q); ++q) fraction = fraction * 10 + (*q - '0');
      fractionDigits = static_cast<int>(q - digits);
    }
  } else {
    whole = ReadDigitRun(q, wholeDigits);
    if (*q == kPoint) fraction = ReadDigitRun(++q, fractionDigits);
  }
  if (wholeDigits + fractionDigits > 15 || wholeDigits + fractionDigits == 0) return false;
  int exponent = -fractionDigits;
  if (more(q + 1) && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    bool negative = *e == '-';
    if (*e == '-' || *e == '+') ++e;
    if (more(e) && IsDigit(*e)) {
      int n = 0;
      for (; more(e) && IsDigit(*e); ++e)
        if (n < 10000) n = n * 10 + (*e - '0');
      exponent += negative ? -n : n;
      q = e;
    }
  }
  if (exponent < -22 || exponent > 22) return false;
  double m = static_cast<double>(whole * kPow10Int[fractionDigits] + fraction);
  value = exponent < 0 ? m / kPow10[-exponent] : m * kPow10[exponent];
  p = q;
  return true;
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
  const char* stop = nullptr;
  if (stop = p; ReadShortDecimal<true>(stop, end, value)) {
    if (endOut) *endOut = stop;
    return negative ? -value : value;
  }
  std::errc ec;
  std::tie(stop, ec) = [&] {
    auto r = std::from_chars(p, end, value, std::chars_format::general);
    return std::pair(r.ptr, r.ec);
  }();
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

int ParseLine(std::string_view text, float* values) { return ParseLine(text, values, nullptr); }

int ParseLine(std::string_view text, float* values, bool* filled, bool* wholeNumbers) {
  bool whole = true;
  if (wholeNumbers) *wholeNumbers = false;
  if (const void* nul = std::memchr(text.data(), '\0', text.size()))
    text = text.substr(0, static_cast<const char*>(nul) - text.data());
  if (text.empty() || text[0] == '\r' || text[0] == 27 || IsBlank(text)) return 0;

  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // A field's number, and whether only blanks follow it up to stop.
  auto convert = [&](const char* from, const char* stop) {
    const char* after;
    const double value = ConvertNumber({from, std::size_t(end - from)}, &after);
    if (wholeNumbers) {
      if (after == from) whole = false;
      for (; whole && after < stop; ++after)
        if (*after != ' ' && *after != '\t') whole = false;
    }
    return static_cast<float>(value);
  };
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
      if (filled) filled[count] = true;
      values[count] = convert(cursor, end);
      if (wholeNumbers) *wholeNumbers = whole;
      return count + 1;
    }
    if (delimiter == cursor) {
      if (*cursor != ' ') {  // an empty comma or tab field
        if (filled) filled[count] = false;
        values[count++] = 0.0f;
        whole = false;
      }
      ++cursor;
    } else {
      if (filled) filled[count] = true;
      values[count++] = convert(cursor, delimiter);
      cursor = delimiter + 1;
    }
  }
  if (wholeNumbers) *wholeNumbers = whole;
  return count;
}

int ParseSpaceDelimited(std::string_view text, float* values) {
  if (text.empty() || text[0] == '\r' || text[0] == 27 || IsBlank(text)) return 0;
  const char* cursor = text.data();
  const char* const end = cursor + text.size();
  int count = 0;
  while (cursor < end && count < PARSE_MAX_VALUES) {
    if (*cursor == ' ') {
      ++cursor;
      continue;
    }
    const char* stop;
    values[count++] = static_cast<float>(ConvertNumber({cursor, std::size_t(end - cursor)}, &stop));
    // The delimiter is the first space after the cursor. A number holds no space, so when
    // the conversion skipped no white space the search can start where the number ended.
    const char* p = IsSpace(*cursor) || stop == cursor ? cursor : stop;
    while (p < end && *p != ' ') ++p;
    cursor = p + 1;
  }
  return count;
}

int ParseSimpleLine(const char*& p, float* values) {
  const char* q = p;
  int n = 0;
  for (;;) {
    while (*q == ' ') ++q;
    if (*q == '\n' || (*q == '\r' && q[1] == '\n')) break;
    if (n == PARSE_MAX_VALUES) return -1;
    bool negative = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    double value;
    if (!ReadShortDecimal<false>(q, nullptr, value)) return -1;
    values[n++] = static_cast<float>(negative ? -value : value);
    // Anything but a space or the line end after a number is for the general rule.
    if (*q != ' ' && *q != '\n' && !(*q == '\r' && q[1] == '\n')) return -1;
  }
  if (static_cast<std::size_t>(q - p) > LINE_MAX_CHARS) return -1;
  while (*q != '\n') ++q;
  p = q + 1;
  return n;
}

int ParseSimpleDelimitedLine(const char*& p, float* values, char delimiter, bool decimalComma,
                             int columns) {
  const char* q = p;
  int n = 0;
  bool endsInDelimiter = false;
  auto atLineEnd = [&] { return *q == '\n' || (*q == '\r' && q[1] == '\n'); };
  for (;;) {
    while (*q == ' ') ++q;
    if (n == PARSE_MAX_VALUES) return -1;
    bool negative = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    double value;
    if (!(decimalComma ? ReadShortDecimal<false, ','>(q, nullptr, value)
                       : ReadShortDecimal<false>(q, nullptr, value)))
      return -1;
    values[n++] = static_cast<float>(negative ? -value : value);
    while (*q == ' ') ++q;
    if (atLineEnd()) break;
    if (*q != delimiter) return -1;
    ++q;
    while (*q == ' ') ++q;
    if (atLineEnd()) {
      endsInDelimiter = true;
      break;
    }
  }
  // Left to the general rule: a semicolon line of one number (the plain rule splits "0,5" at
  // its comma), and a row one short that ends in the delimiter (its last value is missing).
  if ((delimiter == ';' && n < 2) || (endsInDelimiter && n + 1 == columns)) return -1;
  if (static_cast<std::size_t>(q - p) > LINE_MAX_CHARS) return -1;
  while (*q != '\n') ++q;
  p = q + 1;
  return n;
}

}  // namespace torven
