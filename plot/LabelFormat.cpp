// The printf formats of tick labels and of the status readout, chosen by a value range.
#include "plot/LabelFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/NumberText.h"

namespace torven {

namespace {
// |hi − lo| rounded to a float as the limits are, unless that overflows: then in double.
double Spread(double lo, double hi) {
  const double r = std::fabs(hi - lo);
  const float rounded = static_cast<float>(r);
  return std::isfinite(rounded) ? rounded : r;
}
}  // namespace

std::string MakeRangeFormat(double lo, double hi) {
  const double r = Spread(lo, hi);
  const double m = std::max(std::fabs(lo), std::fabs(hi));
  int w, p;
  // A spread of zero lands here too, so equal limits give "%12.4e".
  if (r < 0.01f || r >= 100000.0f) w = 12, p = 4;
  else if (r < 0.1f) w = 6, p = 5;
  else if (r < 1.0f) w = 6, p = 4;
  else if (r < 10.0f) w = 6, p = 3;
  else if (r < 100.0f) w = 6, p = 2;
  else if (r < 1000.0f) w = 6, p = 1;
  else w = 8, p = 0;
  const double q = m / r;
  // For 1000 to 1005, r is 5 and q is 201, so k = 2 - 1 = 1 and the width grows from 6 to 7:
  // "%7.3f". The test of r discards the quotient of a zero spread.
  if (r != 0 && q >= 10.0 && q <= 1000000.0) {
    // Values large compared with their spread need room for their leading digits.
    int k = static_cast<int>(std::log(static_cast<double>(q)) / std::log(10.0)) - 1;
    if (lo < 0 || hi < 0) ++k;
    w += k;
  }
  char format[16];
  // The widening above can itself switch to exponent form: 1000000 to 1000005 starts at width 6,
  // gains 4 and ends as "%10.3e".
  if (w > 8)
    std::snprintf(format, sizeof format, "%%%2d.%de", w, p);
  else
    std::snprintf(format, sizeof format, "%%%1d.%df", w, p);
  return format;
}

std::string MakeLabelFormat(double lo, double hi, char axis) {
  if (axis != 'Y') return MakeRangeFormat(lo, hi);
  const double r = Spread(lo, hi);
  if (r < 0.001f || r >= 100000.0f) return "%9.1e";
  if (r < 1.0f) return "%6.4f";
  if (r < 10.0f) return "%6.3f";
  if (r < 100.0f) return "%6.2f";
  if (r < 1000.0f) return "%6.1f";
  // With no '.' in it, this format passes through DistinctFormat unchanged.
  return "%6f";
}

int FormatWidth(const std::string& format) {
  std::size_t i = format.find('%');
  if (i == std::string::npos) return 0;
  // MakeRangeFormat pads a width of 9 to two places, which gives "% 9" with a blank before the
  // digit.
  for (++i; i < format.size() && format[i] == ' '; ++i) {
  }
  int w = 0;
  for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) w = w * 10 + (format[i] - '0');
  return w;
}

std::string LabelText(const std::string& format, double value) {
  std::string text = FormatNumber(format, value);
  const std::size_t mantissaEnd = std::min(text.find_first_of("eE"), text.size());
  const std::size_t minus = text.find('-');
  // True both when there is no minus (npos) and when the only one belongs to the exponent, as in
  // "1.0e-05".
  if (minus >= mantissaEnd) return text;
  for (std::size_t i = minus + 1; i < mantissaEnd; ++i)
    if (text[i] >= '1' && text[i] <= '9') return text;
  // A blank takes the sign's place, so the text keeps its length and its alignment.
  text[minus] = ' ';
  return text;
}

std::string DistinctFormat(const std::string& format, const std::vector<double>& values) {
  const std::size_t dot = format.find('.');
  if (dot == std::string::npos) return format;
  std::size_t end = dot + 1;
  while (end < format.size() && format[end] >= '0' && format[end] <= '9') ++end;
  int precision = std::atoi(format.c_str() + dot + 1);
  std::string f = format;
  // Equal neighbours are passed over, since no precision could tell them apart. For 1000.01 and
  // 1000.02, "%6.1f" reads 1000.0 twice, so the loop below settles on "%6.2f"; the width stays as
  // it was.
  auto sameNeighbours = [&] {
    for (std::size_t i = 1; i < values.size(); ++i)
      if (values[i] != values[i - 1] && LabelText(f, values[i]) == LabelText(f, values[i - 1]))
        return true;
    return false;
  };
  while (precision < 9 && sameNeighbours()) {
    ++precision;
    f = format.substr(0, dot + 1) + std::to_string(precision) + format.substr(end);
  }
  return f;
}

}  // namespace torven
