// Reading a formula by operator precedence into a writer's program.
#include "expr/FormulaParser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "forth/ForthCode.h"

namespace torven {

namespace {

// Stands on the operator stack for an open parenthesis: nothing to its left is emitted by
// what comes inside.
constexpr std::uint8_t kGroupMark = 0;

int Precedence(std::uint8_t op) {
  switch (op) {
    case kGroupMark:
      return 0;
    case OP_FPOW:
      return 4;
    case OP_FNEGATE:  // a sign: below ^, above * and /
      return 3;
    case OP_FSTAR:
    case OP_FSLASH:
      return 2;
    default:
      return 1;
  }
}

std::string Quoted(char c) { return std::string("'") + c + "'"; }

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The functions a formula may call, by their names in any case, and pi.
constexpr struct {
  const char* name;
  std::uint8_t opcode;
} kFunctions[] = {{"SIN", OP_FSIN},   {"COS", OP_FCOS},   {"TAN", OP_FTAN}, {"ASIN", OP_FASIN},
                  {"ACOS", OP_FACOS}, {"ATAN", OP_FATAN}, {"EXP", OP_FEXP}, {"LN", OP_FLN},
                  {"LOG", OP_FLOG},   {"SQRT", OP_FSQRT}, {"ABS", OP_FABS}};

// Reads a formula by operator precedence: each operand is written at once, each operator
// when no tighter or equal one waits to its left.
class Parser {
 public:
  explicit Parser(FormulaWriter& writer) : m_writer(writer) {}

  int Compile(std::string_view text) {
    if (text.size() > EXPRESSION_MAX) {
      m_error = {0, "longer than " + std::to_string(EXPRESSION_MAX) + " characters"};
      return EXPRESSION_BAD_TEXT;
    }
    int result = EXPRESSION_OK;
    for (std::size_t i = 0; i < text.size() && result == EXPRESSION_OK;) {
      char c = text[i];
      if (IsSeparator(c)) {
        ++i;  // separators only end tokens: within a formula they mean nothing
      } else if (c == '+' || c == '-') {
        if (m_expectOperand) {
          // A sign is an operator of one operand, waiting for what it applies to.
          if (c == '-') m_operators.push_back(OP_FNEGATE);
        } else {
          Operator(c == '+' ? OP_FPLUS : OP_FMINUS);
        }
        ++i;
      } else if (IsDigit(c) || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
        double value = 0;
        auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
        if (ec == std::errc::result_out_of_range) {
          // Beyond double: a negative exponent underflows to 0, anything else overflows.
          std::string_view number(text.data() + i, end - (text.data() + i));
          std::size_t e = number.find_first_of("eE");
          value = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-'
                      ? 0.0
                      : HUGE_VAL;
        }
        if (!m_expectOperand)
          return Fail(EXPRESSION_BAD_TEXT, i, "a number where an operator is expected");
        m_writer.Number(value);
        Operand();
        i = end - text.data();
      } else if (std::size_t after = Name(text, i); after != i) {
        i = after;  // a function and its "(", or pi
      } else if (c == '(') {
        if (!m_expectOperand)
          return Fail(EXPRESSION_BAD_TEXT, i, "'(' where an operator is expected");
        m_column = i;
        Open(kGroupMark);
        ++i;
      } else if (c == ')') {
        if (m_groups.empty()) return Fail(EXPRESSION_BAD_TEXT, i, "')' without its '('");
        if (m_expectOperand) return Fail(EXPRESSION_BAD_TEXT, i, "an operand is missing before ')'");
        Close();
        ++i;
      } else if (IsLetter(c)) {
        // x and y are X and Y, as formulas are written in books.
        const char name = c == 'x' ? 'X' : c == 'y' ? 'Y' : c;
        if (!m_writer.Accepts(name))
          return Fail(EXPRESSION_NO_VARIABLE, i,
                      std::string(1, c) + " is not a name here; the names are " + m_writer.Names());
        if (!m_target && (name == 'X' || name == 'Y')) m_target = name;
        if (!m_expectOperand)
          return Fail(EXPRESSION_BAD_TEXT, i, std::string(1, c) + " where an operator is expected");
        m_writer.Letter(name);
        Operand();
        ++i;
      } else if (c == '=') {
        // What came before only chose the target (if anything): drop it, whole or half
        // written, and start a new formula. "=X*2" is X=X*2, "Y==X" is Y=X.
        m_writer.Restart();
        m_operators.clear();
        m_groups.clear();
        m_expectOperand = true;
        ++i;
      } else if (c == '^' || c == '*' || c == '/') {
        if (m_expectOperand)
          return Fail(EXPRESSION_BAD_TEXT, i, "an operand is missing before " + Quoted(c));
        Operator(c == '^' ? OP_FPOW : c == '*' ? OP_FSTAR : OP_FSLASH);
        ++i;
      } else {
        return Fail(EXPRESSION_BAD_TEXT, i, Quoted(c) + " is no part of a formula");
      }
    }
    if (m_expectOperand)  // empty, or ends on an operator
      return Fail(EXPRESSION_BAD_TEXT, text.size(), "an operand is missing at the end");
    if (!m_groups.empty())
      return Fail(EXPRESSION_BAD_TEXT, m_groups.back().column, "this '(' is never closed");
    while (!m_operators.empty()) {
      m_writer.Operation(m_operators.back());
      m_operators.pop_back();
    }
    return Stop(EXPRESSION_OK);
  }

 private:
  // A function's name followed by "(" (blanks between allowed), or pi, at i, in any case:
  // taken, and the position after it returned; i when there is none there, so that every
  // other letter reads as it always did.
  std::size_t Name(std::string_view text, std::size_t i) {
    std::size_t end = i;
    std::string name;
    while (end < text.size() && IsLetter(text[end]))
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(text[end++])));
    if (name == "PI") {
      if (!m_expectOperand) return i;
      m_writer.Number(std::numbers::pi);
      Operand();
      return end;
    }
    std::size_t open = end;
    while (open < text.size() && IsSeparator(text[open])) ++open;
    if (open == text.size() || text[open] != '(' || !m_expectOperand) return i;
    for (const auto& f : kFunctions) {
      if (name != f.name) continue;
      m_column = open;
      Open(f.opcode);
      return open + 1;
    }
    return i;
  }

  // An open parenthesis (of a function, or kGroupMark).
  void Open(std::uint8_t function) {
    m_groups.push_back({function, m_column});
    m_operators.push_back(kGroupMark);
  }

  void Close() {
    while (m_operators.back() != kGroupMark) {
      m_writer.Operation(m_operators.back());
      m_operators.pop_back();
    }
    m_operators.pop_back();
    const Group group = m_groups.back();
    m_groups.pop_back();
    if (group.function != kGroupMark) m_writer.Operation(group.function);
    Operand();
  }

  void Operand() { m_expectOperand = false; }

  void Operator(std::uint8_t op) {
    // The binary operators are left-associative: an equal or tighter operator to the left
    // goes first; so does a sign, unless op is ^ (which binds tighter than a sign).
    while (!m_operators.empty() && Precedence(m_operators.back()) >= Precedence(op)) {
      m_writer.Operation(m_operators.back());
      m_operators.pop_back();
    }
    m_operators.push_back(op);
    m_expectOperand = true;
  }

  // A refusal at column (from 0) of the text, or of the whole formula at its length.
  int Fail(int code, std::size_t column, std::string reason) {
    m_error.column = column + 1;
    m_error.reason = std::move(reason);
    return Stop(code);
  }

  int Stop(int result) {
    if (!m_target) {
      if (result == EXPRESSION_OK || m_error.reason.empty()) {
        m_error.column = 0;
        m_error.reason = "the formula names neither X nor Y";
      }
      return EXPRESSION_NO_VARIABLE;
    }
    if (result != EXPRESSION_OK) return result;
    const int finished = m_writer.Finish(m_target);
    if (finished != EXPRESSION_OK && m_error.reason.empty())
      m_error = {0, m_writer.Refusal()};
    return finished;
  }

 public:
  const FormulaError& Error() const { return m_error; }

 private:
  FormulaWriter& m_writer;
  std::vector<std::uint8_t> m_operators;
  struct Group {
    std::uint8_t function;  // its opcode, or kGroupMark for a plain parenthesis
    std::size_t column;     // where its "(" stands
  };
  std::vector<Group> m_groups;
  std::size_t m_column = 0;  // of the "(" being opened
  bool m_expectOperand = true;
  char m_target = 0;
  FormulaError m_error;
};

}  // namespace

int ParseFormula(std::string_view text, FormulaWriter& writer, FormulaError* error) {
  Parser parser(writer);
  const int code = parser.Compile(text);
  if (error) *error = code == EXPRESSION_OK ? FormulaError() : parser.Error();
  return code;
}

}  // namespace torven
