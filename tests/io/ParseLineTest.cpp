// Splitting lines into numbers: the delimiter rule, empty fields, conversion and limits.
#include "io/ParseLine.h"
#include "io/ReadingRules.h"

#include <gtest/gtest.h>

#include <cstring>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

using namespace torven;

namespace {
std::vector<float> Parse(std::string_view text) {
  float values[PARSE_MAX_VALUES];
  std::fill(std::begin(values), std::end(values), -999.0f);
  int n = ParseLine(text, values);
  return std::vector<float>(values, values + n);
}
}  // namespace

TEST(ParseLine, DelimiterTable) {
  struct Case {
    std::string text;
    std::vector<float> values;
  } cases[] = {
      {"1,2", {1, 2}},
      {"1\t2", {1, 2}},
      {"1 2", {1, 2}},
      {"   1    2   ", {1, 2}},
      {"1, 2", {1, 2}},
      {"1,,2", {1, 0, 2}},       // an empty comma field counts
      {"1\t\t2", {1, 0, 2}},     // so does an empty tab field
      {",1", {0, 1}},
      {"1 2,3", {1, 3}},         // commas are searched first: "1 2" converts as 1
      {"1 2\t3", {1, 3}},        // tabs before spaces: "1 2" converts as 1
      {"1\t2 3", {1, 2, 3}},     // each search looks at the rest of the line only
      {"1,2,", {1, 2}},          // the writer's trailing delimiter adds no column
      {"1\t2\t", {1, 2}},
      {"1 2 ", {1, 2}},
      {"abc", {0}},              // text that does not begin with a number
      {"abc def", {0, 0}},
      {"-1.5e3 +.25", {-1500, 0.25f}},
      {"1e 2.", {1, 2}},
      {"inf nan 0x10", {0, 0, 0}},  // only sign, digits, point and exponent
      {"1e999 -1e999 1e-999", {INFINITY, -INFINITY, 0}},
      {"3,4\r", {3, 4}},
      {"5 6\0 7", {5, 6}},       // a NUL ends the text
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.values) << '"' << c.text << '"';
}

TEST(ParseLine, LinesThatHoldNoNumbers) {
  for (std::string text : std::vector<std::string>{"", " \t \n", "\r1 2", "\x1b" "1 2", std::string("\0 1", 3)})
    EXPECT_EQ(Parse(text).size(), 0u) << '"' << text << '"';
}

TEST(ParseLine, TellsWhichFieldsHeldANumber) {
  float values[PARSE_MAX_VALUES];
  bool filled[PARSE_MAX_VALUES];
  ASSERT_EQ(ParseLine(",,5", values, filled), 3);
  EXPECT_FALSE(filled[0]);
  EXPECT_FALSE(filled[1]);
  EXPECT_TRUE(filled[2]);
  EXPECT_EQ(values[2], 5.0f);
}

TEST(ParseLine, KeepsAtMost64Numbers) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += std::to_string(i) + " ";
  std::vector<float> values = Parse(text);
  ASSERT_EQ(values.size(), 64u);
  EXPECT_EQ(values[63], 64.0f);
  EXPECT_EQ(Parse(std::string(200, ',')).size(), 64u);
}

TEST(ParseLine, ConversionIsLocaleIndependentAndRoundsThroughDouble) {
  EXPECT_EQ(ConvertNumber("  0.1"), 0.1);
  EXPECT_EQ(static_cast<float>(ConvertNumber("16777217")), 16777216.0f);
  const char* end = nullptr;
  std::string_view text = "12.5x";
  EXPECT_EQ(ConvertNumber(text, &end), 12.5);
  EXPECT_EQ(end, text.data() + 4);
  EXPECT_EQ(ConvertNumber("- 5"), 0.0);
  EXPECT_EQ(ConvertNumber("."), 0.0);
}

TEST(ParseLine, ConversionMatchesFromCharsToTheBit) {
  for (std::string text : {"0", "123456789012345", "1234567890123456", "9007199254740993",
                           "0.1", "0.30000000000000004", "1.5e22", "1.5e23", "7e-22", "7e-23",
                           "12345678.12345678", "00000000000000000001.5", "4.9406564584124654e-324",
                           "1.7976931348623157e308", "0.009999833", "99999.99", "1.e5", "5.x"}) {
    double expected;
    auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_EQ(r.ec, std::errc()) << text;
    const char* end;
    EXPECT_EQ(ConvertNumber(text, &end), expected) << text;
    EXPECT_EQ(end, r.ptr) << text;
  }
}

TEST(ParseLine, SpaceDelimitedPathAgreesWithTheGeneralRule) {
  for (std::string text : {"1 2", "  -3.5   4e2  ", "abc 5", "1\r 2", "x", "", "   ", "\r1",
                           "1e 2.", "7 \v8 9", "1.5.6 2"}) {
    float general[PARSE_MAX_VALUES], fast[PARSE_MAX_VALUES];
    int n = ParseLine(text, general);
    ASSERT_EQ(ParseSpaceDelimited(text, fast), n) << '"' << text << '"';
    EXPECT_EQ(std::vector<float>(fast, fast + n), std::vector<float>(general, general + n))
        << '"' << text << '"';
  }
}

TEST(ParseLine, SimpleLinesAreReadInPlaceAndOthersLeftForTheGeneralRule) {
  struct Case {
    std::string line;  // as it stands in the buffer, with its line feed
    int count;         // -1: left for ParseLine
  } cases[] = {
      {"1 2\n", 2},
      {"  -1.5e3   +.25  \n", 2},
      {"7\r\n", 1},
      {"\n", 0},
      {"   \n", 0},
      {"\r\n", 0},
      {"1x 2\n", -1},
      {"abc\n", -1},
      {"1\r2\n", -1},
      {"\x1b"
       "1\n",
       -1},
      {"1.5.6\n", -1},
      {"1e999\n", -1},
      {"12345678901234567\n", -1},
      {std::string(5000, ' ') + "1\n", -1},
      // Digit runs about the eight read at once, and the bytes on either side of the digits.
      {"12345678 123456789.5 0.12345678\n", 3},
      {"1234567.12345678 -.000000001\n", 2},
      {"123456789012345 0.00000000000001\n", 2},
      {"12345678.12345678\n", -1},
      {"0.1234567812345678\n", -1},
      {"1:2\n", -1},
      {"5/ 6\n", -1},
      {"7\xb5\n", -1},
  };
  for (const Case& c : cases) {
    // The bytes after the line feed, which the reader may look at, hold digits that must not
    // join the line's last number.
    const std::string buffer = c.line + std::string(SIMPLE_LINE_SLACK, '9');
    const char* p = buffer.data();
    float values[PARSE_MAX_VALUES], expected[PARSE_MAX_VALUES];
    EXPECT_EQ(ParseSimpleLine(p, values), c.count) << '"' << c.line << '"';
    if (c.count < 0) {
      EXPECT_EQ(p, buffer.data());
      continue;
    }
    EXPECT_EQ(p, buffer.data() + c.line.size());
    std::string_view content(c.line.data(), c.line.size() - 1);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    ASSERT_EQ(ParseLine(content, expected), c.count);
    EXPECT_EQ(std::vector<float>(values, values + c.count),
              std::vector<float>(expected, expected + c.count));
  }
}

TEST(IsBlank, OnlySpacesTabsAndLineFeeds) {
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank(" \t\n "));
  EXPECT_FALSE(IsBlank(" \r"));
  EXPECT_FALSE(IsBlank(" x"));
}

TEST(ParseSimpleDelimitedLine, ReadsWhatTheGeneralPathReadsOrLeavesTheLine) {
  struct Case {
    std::string line;
    FileLayout layout;
    int columns;
    int fast;  // -1: left to the general path
  } cases[] = {
      {"1.5,2.5\n", {',', false}, 2, 2},
      {" 1.5 , -2.5e3 ,\n", {',', false}, 2, 2},   // spaces, and the writer's last delimiter
      {"1.5\t2.5\t\r\n", {'\t', false}, 2, 2},
      {"0,5;-0,4794\n", {';', true}, 2, 2},
      {"0,5\n", {';', true}, 2, -1},               // one field: the plain rule splits it
      {"3,\n", {',', false}, 2, -1},               // one short, ending in the delimiter
      {"1,,2\n", {',', false}, 3, -1},             // an empty field
      {"1,NA\n", {',', false}, 2, -1},
      {"1 2\n", {',', false}, 2, -1},              // not this file's delimiter
      {"1.234,5;2\n", {';', true}, 2, -1},         // a thousands separator
      {"12345678901234567,1\n", {',', false}, 2, -1},  // beyond the short form
  };
  for (const Case& c : cases) {
    const std::string buffer = c.line + std::string(SIMPLE_LINE_SLACK, '9');
    const char* p = buffer.data();
    float fast[PARSE_MAX_VALUES], general[PARSE_MAX_VALUES];
    const int f = ParseSimpleDelimitedLine(p, fast, c.layout.delimiter, c.layout.decimalComma,
                                           c.columns);
    EXPECT_EQ(f, c.fast) << c.line;
    if (f < 0) {
      EXPECT_EQ(p, buffer.data()) << c.line;
      continue;
    }
    EXPECT_EQ(p, buffer.data() + c.line.size()) << c.line;
    std::string content = c.line.substr(0, c.line.find_first_of("\r\n"));
    ASSERT_EQ(ReadDataLine(content, c.layout, general, c.columns), f) << c.line;
    EXPECT_EQ(std::memcmp(fast, general, f * sizeof(float)), 0) << c.line;
  }
}
