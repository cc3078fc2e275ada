// Formatting of written numbers: "%14e" with a three-digit exponent, "%f" and "%d".
#include "io/NumberFormat.h"

#include "data/NumberText.h"
#include "data/SaveOptions.h"

namespace torven {

void AppendNumber(std::string& out, double value, int format) {
  switch (format) {
    case SaveOptions::FORMAT_FLOAT: out += FormatNumber("%f", value); break;
    case SaveOptions::FORMAT_INTEGER: out += FormatNumber("%d", value); break;
    default: out += FormatNumber("%14e", value); break;
  }
}

}  // namespace torven
