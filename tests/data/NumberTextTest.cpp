// Number formatting: the printf conversions Torven uses, with three-digit exponents.
#include "data/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cmath>

using namespace torven;

// Runs one value at a time through FormatNumber and compares the whole text, padding and exponent
// digits included. A second test switches the process to a locale with a decimal comma and expects
// a point all the same.
TEST(NumberText, Table) {
  struct Case {
    const char* format;
    // A double even for %d, which drops the fraction (-2.9 gives -2) and goes past 32 bits (3e9).
    double value;
    const char* text;
  } cases[] = {
      {"%14e", 1.5, " 1.500000e+000"},    {"%14e", -1.5, "-1.500000e+000"},
      {"%9.1e", 200000, " 2.0e+005"},     {"% 9.2e", 99990, " 1.00e+005"},
      {"%12.4e", 0.005, " 5.0000e-003"},  {"%8.1e", -1e-300, "-1.0e-300"},
      {"%6.3f", -1, "-1.000"},            {"%6.3f", 0.2, " 0.200"},
      {"%6f", 20000, "20000.000000"},     {"%8.0f", 1000.5, "    1000"},
      {"%7.3f", 100.5, "100.500"},        {"%f", 1.5, "1.500000"},
      {"%d", -2.9, "-2"},                 {"%d", 3e9, "3000000000"},
      {"%-6.1f", 2, "2.0   "},            {"%+5.1f", 2, " +2.0"},
      {"%06.2f", -1.5, "-01.50"},         {"%6.4f", INFINITY, "   inf"},
      {"%x", 1, ""},                      {"6.2f", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.format, c.value), c.text) << c.format;
}

TEST(NumberText, TheDecimalPointDoesNotFollowTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  std::string saved = old ? old : "C";
  // scripts/deps.sh makes de_DE.UTF-8; without it there is nothing to test against.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma (de_DE.UTF-8 or fr_FR.UTF-8) on this machine";
  char plain[16];
  std::snprintf(plain, sizeof plain, "%.1f", 0.5);
  EXPECT_STREQ(plain, "0,5");  // the locale is in force for the C library
  EXPECT_EQ(FormatNumber("%6.3f", 0.5), " 0.500");
  // The locale belongs to the whole process, so it is put back for later tests; the checks above
  // are EXPECTs, which carry on to this line even when they fail.
  std::setlocale(LC_NUMERIC, saved.c_str());
}
