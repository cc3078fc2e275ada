// The printf formats of tick labels and of the status readout, chosen by a value range.
#pragma once

#include <string>

// The format for values between lo and hi: fixed or exponent form, with a width that
// leaves room for the leading digits of values large compared with their spread.
std::string MakeRangeFormat(float lo, float hi);
// For axis 'X' the range format; for axis 'Y' one of six formats by the range's size.
std::string MakeLabelFormat(float lo, float hi, char axis);
// The field width written right after the '%' (leading blanks skipped).
int FormatWidth(const std::string& format);
