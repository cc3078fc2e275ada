// The printf formats of tick labels and of the status readout, chosen by a value range.
#pragma once

#include <string>
#include <vector>

namespace torven {

// The format for values between lo and hi: fixed or exponent form, with a width that
// leaves room for the leading digits of values large compared with their spread.
std::string MakeRangeFormat(double lo, double hi);
// For axis 'X' the range format; for axis 'Y' one of six formats by the range's size.
std::string MakeLabelFormat(double lo, double hi, char axis);
// value in format, whole: a number that shows as zero has no minus sign ("0.000", not
// "-0.000" for a tick a rounding error below zero).
std::string LabelText(const std::string& format, double value);
// The field width written right after the '%' (leading blanks skipped).
int FormatWidth(const std::string& format);
// format, with more decimals (up to 9) while two neighbouring values of the ascending or
// descending list would read the same: ticks whose spread is small beside their size.
std::string DistinctFormat(const std::string& format, const std::vector<double>& values);

}  // namespace torven
