// Text with superscripts, subscripts, Greek letters and symbols in a small TeX-like subset:
// x^2, x_{i}, \alpha … \Omega, \mu, \pm, \deg, \times, \AA; \^ \_ \\ \{ \} are the
// characters themselves. Titles, axis titles and legend names are drawn through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plot/Surface.h"

namespace torven {

// A stretch of text at one level: 0 on the line, 1 raised, -1 lowered (deeper scripts
// stay at ±1).
struct TextRun {
  std::string text;  // UTF-8
  int level = 0;
  bool operator==(const TextRun&) const = default;
};

// The markup that draws text exactly as written (time_s stays time_s): ^ _ \ { } escaped.
std::string LiteralText(std::string_view text);
// Whether the text holds none of ^ _ \ and so is drawn as it stands.
bool IsPlainText(std::string_view text);
// The runs the text stands for; neighbouring runs have different levels.
std::vector<TextRun> ParseRichText(std::string_view text);
// The nearest text in one line for a surface that cannot raise or lower text: ² and ³ for
// those superscripts, ^x and _x for others, symbols as themselves.
std::string FlatText(std::string_view text);

// Draws text with its top-left corner at (x, y) in font (which is selected again after;
// scripts in a smaller one); a font turned by 900 tenths of a degree draws upwards.
void DrawRichText(Surface& surface, const Font& font, int x, int y, std::string_view text);
// The width (the length along the text) of what DrawRichText draws.
int RichTextWidth(Surface& surface, const Font& font, std::string_view text);

}  // namespace torven
