// Titles' TeX-like text: what it stands for, how it is drawn, and its one-line form.
#include "plot/RichText.h"

#include <gtest/gtest.h>

#include "plot/RecordingSurface.h"

using namespace torven;

TEST(RichText, ScriptsGreekLettersAndSymbols) {
  struct Case {
    const char* text;
    std::vector<TextRun> runs;
    const char* flat;
  };
  const Case cases[] = {
      {"time (s)", {{"time (s)", 0}}, "time (s)"},
      {"x^2 + y_{i,j}", {{"x", 0}, {"2", 1}, {" + y", 0}, {"i,j", -1}}, "x\u00b2 + y_(i,j)"},
      // A command's name ends at the first other character; one space after a letter or unit
      // goes, as in TeX, one after an operator stays.
      {"I (\\mu A) \\pm 5\\deg", {{"I (\u00b5A) \u00b1 5\u00b0", 0}}, "I (\u00b5A) \u00b1 5\u00b0"},
      {"\\alpha\\Omega \\times 10^{-3} \\AA", {{"\u03b1\u03a9\u00d7 10", 0}, {"-3", 1}, {" \u00c5", 0}},
       "alphaOmega\u00d7 10^(-3) \u00c5"},
      // A script of one character takes it whole (UTF-8), a command, or a group; a script
      // inside a script stays at its level.
      {"T_\u00e9 e^\\beta a^{b_c}", {{"T", 0}, {"\u00e9", -1}, {" e", 0}, {"\u03b2", 1}, {"a", 0}, {"bc", 1}},
       "T_\u00e9 e^(beta)a^(bc)"},
      // Escaped characters, unknown commands and a caret at the end stay as typed.
      {"a\\_b \\^ \\\\ \\nosuch x^", {{"a_b ^ \\ \\nosuch x^", 0}}, "a_b ^ \\ \\nosuch x^"},
      {"e^{-x", {{"e", 0}, {"-x", 1}}, "e^(-x)"},  // a group left open runs to the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRichText(c.text), c.runs) << c.text;
    EXPECT_EQ(FlatText(c.text), c.flat) << c.text;
    EXPECT_EQ(IsPlainText(c.text), c.runs.size() == 1 && c.runs[0].text == c.text) << c.text;
  }
}

// Names from files are shown as written: their markup characters escaped, nothing raised.
TEST(RichText, LiteralTextIsDrawnAsWritten) {
  for (const std::string text : {"time_s", "rh_pct", "x^2 {a} \\alpha_", "\u00b5A"}) {
    EXPECT_EQ(ParseRichText(LiteralText(text)), (std::vector<TextRun>{{text, 0}})) << text;
    EXPECT_EQ(FlatText(LiteralText(text)), text) << text;
  }
}

TEST(RichText, ScriptsAreSmallerAndRaisedOrLoweredAlongTheText) {
  RecordingSurface surface({20, 10});  // any font: 20 high, 10 per character
  const Font font{100, "DejaVu Sans"};
  EXPECT_EQ(RichTextWidth(surface, font, "m s^{-1}"), 30 + 20);
  surface.Clear();
  DrawRichText(surface, font, 100, 50, "m s^{-1}");
  EXPECT_EQ(surface.Calls(),
            (std::vector<std::string>{"SelectFont 100 DejaVu Sans", "TextOut 100 50 m s",
                                      "SelectFont 70 DejaVu Sans", "TextOut 130 47 -1",
                                      "SelectFont 100 DejaVu Sans"}));
  // Upwards (a y title): the runs go up, the subscript to the right (down on the text).
  surface.Clear();
  Font turned = font;
  turned.angle = 900;
  DrawRichText(surface, turned, 10, 300, "U_0");
  EXPECT_EQ(surface.Calls(),
            (std::vector<std::string>{"SelectFont 100 DejaVu Sans angle 900", "TextOut 10 300 U",
                                      "SelectFont 70 DejaVu Sans angle 900", "TextOut 13 290 0",
                                      "SelectFont 100 DejaVu Sans angle 900"}));
  // Plain text is one call, as it always was.
  surface.Clear();
  DrawRichText(surface, font, 1, 2, "volts (V)");
  EXPECT_EQ(surface.Calls(), (std::vector<std::string>{"TextOut 1 2 volts (V)"}));
}
