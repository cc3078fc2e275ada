// Fuzz target: arbitrary bytes as a title's TeX-like text and as a column answer with error
// letters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/ErrorColumns.h"
#include "plot/RecordingSurface.h"
#include "plot/RichText.h"

using namespace torven;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The runs never hold more than the text and a symbol's bytes for each of its characters,
  // and a text without ^ _ \ is one run of itself.
  std::size_t bytes = 0;
  for (const TextRun& run : ParseRichText(text)) {
    if (run.level < -1 || run.level > 1 || run.text.empty()) __builtin_trap();
    bytes += run.text.size();
  }
  if (bytes > 3 * size) __builtin_trap();
  if (IsPlainText(text) && size > 0 && bytes != size) __builtin_trap();
  FlatText(text);
  RecordingSurface surface;
  DrawRichText(surface, Font{100, "F", 900}, 10, 10, text);
  RichTextWidth(surface, Font{100, "F"}, text);

  const ColumnAnswer answer = ColumnsWithRoles(std::string(text));
  if (answer.roles.size() != answer.columns.size()) __builtin_trap();
  ErrorRolesProblem(answer);
  return 0;
}
