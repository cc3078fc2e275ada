// The one rule by which typed or read text becomes numbers.
#pragma once

#include <cstddef>
#include <string_view>

namespace torven {

constexpr std::size_t LINE_MAX_CHARS = 4095;  // longer lines are cut; the rest is skipped
constexpr int PARSE_MAX_VALUES = 64;  // numbers kept from one line; later fields are ignored
// Bytes after a line's line feed that ParseSimpleLine and ParseSimpleDelimitedLine may read
// (they read digits eight at a time); what these bytes hold does not change the result.
constexpr std::size_t SIMPLE_LINE_SLACK = 8;

// Splits text into at most PARSE_MAX_VALUES numbers and returns how many fields it found.
// Delimiters: the first comma in the rest of the line, else the first tab, else the first
// space. An empty comma or tab field counts as a column and stores 0. A NUL ends the text.
int ParseLine(std::string_view text, float* values);
// The same; filled[i] tells whether field i held a number (false for an empty field), and
// *wholeNumbers whether every field found is a number and nothing else (blanks around it
// aside).
int ParseLine(std::string_view text, float* values, bool* filled, bool* wholeNumbers = nullptr);

// ParseLine for text known to hold no comma, tab or NUL: the same result, faster.
int ParseSpaceDelimited(std::string_view text, float* values);

// Reads one line at p that ends in a line feed and holds only numbers of the common short
// form (sign, digits, point, exponent) separated by spaces, and moves p past its line feed.
// Returns the number of values (what ParseLine gives for the line), or -1, with p unchanged,
// for any other line, which then needs ParseLine. The caller knows the line holds no comma,
// tab or NUL, and that SIMPLE_LINE_SLACK bytes after its line feed can be read.
int ParseSimpleLine(const char*& p, float* values);

// ParseSimpleLine for a file of one delimiter (',', tab, or ';' with decimal commas): a line of
// short numbers, each field one number with spaces around it at most, ending in a line feed.
// Returns what the general reading of the line gives (-1 for any other line, p unchanged).
// columns is the file's column count. SIMPLE_LINE_SLACK bytes after the line feed must be
// readable.
int ParseSimpleDelimitedLine(const char*& p, float* values, char delimiter, bool decimalComma,
                             int columns);

// True when text holds only spaces, tabs and line feeds, or nothing.
bool IsBlank(std::string_view text);

// Converts the number at the start of text (white space, sign, digits with a point, exponent),
// locale-independently; text that does not begin with a number gives 0. *end, when given,
// receives the position after the number (or text.data() when there was none).
double ConvertNumber(std::string_view text, const char** end = nullptr);

}  // namespace torven
