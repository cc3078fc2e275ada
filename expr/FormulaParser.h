// Reading a formula: numbers, letters, + - * / ^, signs, parentheses, functions and pi, by
// operator precedence, handed in evaluation order (postfix) to a writer that turns them
// into a program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torven {

constexpr std::size_t EXPRESSION_MAX = 255;  // characters; longer text is refused

enum ExpressionCode {
  EXPRESSION_OK = 0,
  EXPRESSION_BAD_TEXT = 1,     // a character that fits no element, a malformed formula,
                               // or a text longer than EXPRESSION_MAX
  EXPRESSION_NO_VARIABLE = 2,  // a letter the formula may not use, or no X or Y at all
};

// What a formula becomes. Operators, signs and functions come as the virtual machine's float
// opcodes (OP_FPLUS … OP_FPOW, OP_FNEGATE, OP_FSIN …), each after its operands.
class FormulaWriter {
 public:
  virtual ~FormulaWriter() = default;
  // Whether the formula may name this letter (X and Y are the point's values).
  virtual bool Accepts(char letter) const = 0;
  // The names it accepts, for a message: "X and Y".
  virtual std::string Names() const { return "X and Y"; }
  virtual void Letter(char letter) = 0;
  virtual void Number(double value) = 0;
  virtual void Operation(std::uint8_t opcode) = 0;
  // An "=": what was written so far only chose the target and is dropped.
  virtual void Restart() = 0;
  // The whole formula was read; target is the first X or Y of the text. Returns an
  // ExpressionCode (a writer may still refuse what it was given, Refusal saying why).
  virtual int Finish(char target) = 0;
  virtual std::string Refusal() const { return "the formula cannot be used here"; }
};

// Where and why a formula was refused: the column (from 1; 0 for the formula as a whole) and
// the reason ("an operand is missing before '*'").
struct FormulaError {
  std::size_t column = 0;
  std::string reason;
};

// The usual precedence of mathematics: ^ above a sign above * and / above + and -, the
// binary operators left-associative (so -X^2 is -(X^2), 2^-X is 2^(-X), 2*-X is -2X and -2^2
// is -4). x and y are X and Y. Text before an "=" only chooses the target. Returns an
// ExpressionCode; on a non-zero result what was written must not be used, and error (when
// given) says where and why.
int ParseFormula(std::string_view text, FormulaWriter& writer, FormulaError* error = nullptr);

}  // namespace torven
