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
      return 3;
    case OP_FSTAR:
    case OP_FSLASH:
      return 2;
    default:
      return 1;
  }
}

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
    if (text.size() > EXPRESSION_MAX) return EXPRESSION_BAD_TEXT;
    int result = EXPRESSION_OK;
    for (std::size_t i = 0; i < text.size() && result == EXPRESSION_OK;) {
      char c = text[i];
      if (IsSeparator(c)) {
        ++i;  // separators only end tokens: within a formula they mean nothing
      } else if (c == '+' || c == '-') {
        if (m_expectOperand) {
          if (c == '-') m_signs.push_back(OP_FNEGATE);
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
        if (!m_expectOperand) return Stop(EXPRESSION_BAD_TEXT);
        m_writer.Number(value);
        Operand();
        i = end - text.data();
      } else if (std::size_t after = Name(text, i); after != i) {
        i = after;  // a function and its "(", or pi
      } else if (c == '(') {
        if (!m_expectOperand) return Stop(EXPRESSION_BAD_TEXT);
        Open(kGroupMark);
        ++i;
      } else if (c == ')') {
        if (m_expectOperand || m_groups.empty()) return Stop(EXPRESSION_BAD_TEXT);
        Close();
        ++i;
      } else if (IsLetter(c)) {
        if (!m_writer.Accepts(c)) return Stop(EXPRESSION_NO_VARIABLE);
        if (!m_target && (c == 'X' || c == 'Y')) m_target = c;
        if (!m_expectOperand) return Stop(EXPRESSION_BAD_TEXT);
        m_writer.Letter(c);
        Operand();
        ++i;
      } else if (c == '=') {
        // What came before only chose the target (if anything): drop it, whole or half
        // written, and start a new formula. "=X*2" is X=X*2, "Y==X" is Y=X.
        m_writer.Restart();
        m_operators.clear();
        m_signs.clear();
        m_groups.clear();
        m_expectOperand = true;
        ++i;
      } else if (c == '^' || c == '*' || c == '/') {
        if (m_expectOperand) return Stop(EXPRESSION_BAD_TEXT);
        Operator(c == '^' ? OP_FPOW : c == '*' ? OP_FSTAR : OP_FSLASH);
        ++i;
      } else {
        return Stop(EXPRESSION_BAD_TEXT);
      }
    }
    if (m_expectOperand) return Stop(EXPRESSION_BAD_TEXT);    // empty, or ends on an operator
    if (!m_groups.empty()) return Stop(EXPRESSION_BAD_TEXT);  // a "(" never closed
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
      Open(f.opcode);
      return open + 1;
    }
    return i;
  }

  // An open parenthesis (of a function, or kGroupMark): the signs before it apply to all of
  // it, after the function.
  void Open(std::uint8_t function) {
    m_groups.push_back({function, m_signs});
    m_signs.clear();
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
    m_signs = group.signs;
    Operand();
  }

  // After an operand: its signs, innermost first.
  void Operand() {
    while (!m_signs.empty()) {
      m_writer.Operation(m_signs.back());
      m_signs.pop_back();
    }
    m_expectOperand = false;
  }

  void Operator(std::uint8_t op) {
    // All levels are left-associative: an equal or tighter operator to the left goes first.
    while (!m_operators.empty() && Precedence(m_operators.back()) >= Precedence(op)) {
      m_writer.Operation(m_operators.back());
      m_operators.pop_back();
    }
    m_operators.push_back(op);
    m_expectOperand = true;
  }

  int Stop(int result) {
    if (!m_target) return EXPRESSION_NO_VARIABLE;
    return result == EXPRESSION_OK ? m_writer.Finish(m_target) : result;
  }

  FormulaWriter& m_writer;
  std::vector<std::uint8_t> m_operators;
  std::vector<std::uint8_t> m_signs;
  struct Group {
    std::uint8_t function;            // its opcode, or kGroupMark for a plain parenthesis
    std::vector<std::uint8_t> signs;  // the signs before it
  };
  std::vector<Group> m_groups;
  bool m_expectOperand = true;
  char m_target = 0;
};

}  // namespace

int ParseFormula(std::string_view text, FormulaWriter& writer) {
  return Parser(writer).Compile(text);
}

}  // namespace torven
