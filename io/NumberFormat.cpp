// Formatting of written numbers: "%14e" with a three-digit exponent, "%f" and "%d".
#include "io/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/SaveOptions.h"

void AppendNumber(std::string& out, double value, int format) {
  char text[400];
  char* end = text;
  switch (format) {
    case CSaveOptions::FORMAT_FLOAT:
      end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
      break;
    case CSaveOptions::FORMAT_INTEGER: {
      // Truncation toward zero; values beyond the integer range are clamped and NaN gives 0,
      // where a bare conversion would be undefined.
      long long n = 0;
      if (std::isnan(value)) {
        n = 0;
      } else if (value >= 2147483647.0) {
        n = 2147483647;
      } else if (value <= -2147483648.0) {
        n = -2147483648LL;
      } else {
        n = static_cast<long long>(std::trunc(value));
      }
      end = std::to_chars(text, text + sizeof text, n).ptr;
      break;
    }
    default: {
      end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 6).ptr;
      // to_chars writes at least two exponent digits; the file format has three.
      char* e = static_cast<char*>(std::memchr(text, 'e', end - text));
      if (e && end - (e + 2) == 2) {
        std::memmove(e + 3, e + 2, 2);
        e[2] = '0';
        ++end;
      }
      for (std::size_t n = end - text; n < 14; ++n) out += ' ';
      break;
    }
  }
  out.append(text, end);
}
