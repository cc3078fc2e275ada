// Reading a formula: numbers, letters, + - * / ^, signs, parentheses, functions and pi, by
// operator precedence, handed in evaluation order (postfix) to a writer that turns them
// into a program.
#pragma once

#include <cstdint>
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
  virtual void Letter(char letter) = 0;
  virtual void Number(double value) = 0;
  virtual void Operation(std::uint8_t opcode) = 0;
  // An "=": what was written so far only chose the target and is dropped.
  virtual void Restart() = 0;
  // The whole formula was read; target is the first X or Y of the text. Returns an
  // ExpressionCode (a writer may still refuse what it was given).
  virtual int Finish(char target) = 0;
};

// Ordinary precedence: ^ above * and / above + and -, each left-associative; a sign binds
// tighter than all of them. Text before an "=" only chooses the target. Returns an
// ExpressionCode; on a non-zero result what was written must not be used.
int ParseFormula(std::string_view text, FormulaWriter& writer);

}  // namespace torven
