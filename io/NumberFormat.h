// Formatting of written numbers: "%14e" with a three-digit exponent, "%f" and "%d".
#pragma once

#include <string>

namespace torven {

// Appends value formatted as the save options' number format (SaveOptions::FORMAT_*).
// Locale-independent: the decimal separator is always a point.
void AppendNumber(std::string& out, double value, int format);

}  // namespace torven
