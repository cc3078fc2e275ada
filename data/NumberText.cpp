// printf-style formatting of one number, independent of the locale, with three-digit exponents.
#include "data/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace torven {

std::string FormatNumber(std::string_view format, double value) {
  if (format.size() < 2 || format[0] != '%') return "";
  std::size_t i = 1;
  bool left = false, plus = false, space = false, zero = false;
  for (; i < format.size(); ++i) {
    char c = format[i];
    if (c == '-') left = true;
    else if (c == '+') plus = true;
    else if (c == ' ') space = true;
    else if (c == '0') zero = true;
    else break;
  }
  int width = 0, precision = 6;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') width = width * 10 + (format[i++] - '0');
  if (i < format.size() && format[i] == '.') {
    precision = 0;
    for (++i; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
      precision = precision * 10 + (format[i] - '0');
  }
  if (i + 1 != format.size()) return "";
  char conversion = format[i];

  char body[400];
  char* end = body;
  if (!std::isfinite(value)) {
    // A missing value or an infinity is written as such ("nan", "inf", "-inf"), never as a
    // number it is not.
    const char* word = std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    end = body + std::strlen(word);
    std::memcpy(body, word, end - body);
  } else if (conversion == 'd') {
    // Truncated toward zero, every digit of it: any float is an integer of at most 39 digits.
    end = std::to_chars(body, body + sizeof body, std::trunc(value), std::chars_format::fixed, 0)
              .ptr;
    if (end - body == 2 && body[0] == '-' && body[1] == '0') body[0] = '0', end = body + 1;
  } else if (conversion == 'f') {
    end = std::to_chars(body, body + sizeof body, value, std::chars_format::fixed, precision).ptr;
  } else if (conversion == 'e') {
    end = std::to_chars(body, body + sizeof body, value, std::chars_format::scientific, precision)
              .ptr;
    // to_chars writes at least two exponent digits; Torven writes three.
    char* e = static_cast<char*>(std::memchr(body, 'e', end - body));
    if (e && end - (e + 2) == 2) {
      std::memmove(e + 3, e + 2, 2);
      e[2] = '0';
      ++end;
    }
  } else {
    return "";
  }
  std::string text(body, end);
  bool negative = !text.empty() && text[0] == '-';
  if (!negative) {
    if (plus) text.insert(0, 1, '+');
    else if (space) text.insert(0, 1, ' ');
  }
  if (static_cast<int>(text.size()) < width) {
    std::size_t pad = width - text.size();
    if (left) {
      text.append(pad, ' ');
    } else if (zero && std::isfinite(value)) {
      std::size_t at = (negative || plus || space) ? 1 : 0;
      text.insert(at, pad, '0');
    } else {
      text.insert(0, pad, ' ');
    }
  }
  return text;
}

}  // namespace torven
