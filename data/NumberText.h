// printf-style formatting of one number, independent of the locale, with the exponent
// written as a sign and three digits (1.500000e+000), as every number Torven shows or writes.
#pragma once

#include <string>
#include <string_view>

namespace torven {

// Formats value by a printf conversion of the form %[ -+0][width][.precision](f|e|d): the
// formats the save options and the plot labels use. Unknown text gives "".
std::string FormatNumber(std::string_view format, double value);

}  // namespace torven
