// Fuzz target: arbitrary bytes as one line of numbers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/ParseLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  float values[PARSE_MAX_VALUES];
  int n = ParseLine(std::string_view(reinterpret_cast<const char*>(data), size), values);
  if (n < 0 || n > PARSE_MAX_VALUES) __builtin_trap();
  IsBlank(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
