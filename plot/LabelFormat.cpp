// The printf formats of tick labels and of the status readout, chosen by a value range.
#include "plot/LabelFormat.h"

#include <cmath>
#include <cstdio>

std::string MakeRangeFormat(float lo, float hi) {
  const float r = std::fabs(hi - lo);
  const float m = std::max(std::fabs(lo), std::fabs(hi));
  int w, p;
  if (r < 0.01f || r >= 100000.0f) w = 12, p = 4;
  else if (r < 0.1f) w = 6, p = 5;
  else if (r < 1.0f) w = 6, p = 4;
  else if (r < 10.0f) w = 6, p = 3;
  else if (r < 100.0f) w = 6, p = 2;
  else if (r < 1000.0f) w = 6, p = 1;
  else w = 8, p = 0;
  const float q = m / r;
  if (r != 0 && q >= 10.0f && q <= 1000000.0f) {
    // Values large compared with their spread need room for their leading digits.
    int k = static_cast<int>(std::log(static_cast<double>(q)) / std::log(10.0)) - 1;
    if (lo < 0 || hi < 0) ++k;
    w += k;
  }
  char format[16];
  if (w > 8)
    std::snprintf(format, sizeof format, "%%%2d.%de", w, p);
  else
    std::snprintf(format, sizeof format, "%%%1d.%df", w, p);
  return format;
}

std::string MakeLabelFormat(float lo, float hi, char axis) {
  if (axis != 'Y') return MakeRangeFormat(lo, hi);
  const float r = std::fabs(hi - lo);
  if (r < 0.001f || r >= 100000.0f) return "%9.1e";
  if (r < 1.0f) return "%6.4f";
  if (r < 10.0f) return "%6.3f";
  if (r < 100.0f) return "%6.2f";
  if (r < 1000.0f) return "%6.1f";
  return "%6f";
}

int FormatWidth(const std::string& format) {
  std::size_t i = format.find('%');
  if (i == std::string::npos) return 0;
  for (++i; i < format.size() && format[i] == ' '; ++i) {
  }
  int w = 0;
  for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) w = w * 10 + (format[i] - '0');
  return w;
}
