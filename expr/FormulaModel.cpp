// A user's fit model: a formula in X and parameters, kept as postfix steps and evaluated in
// double precision.
#include "expr/FormulaModel.h"

#include <algorithm>
#include <cmath>

#include "forth/ForthCode.h"

namespace torven {

namespace {

constexpr int kX = -1;

class ModelWriter : public FormulaWriter {
 public:
  bool Accepts(char letter) const override { return letter >= 'A' && letter <= 'Z'; }
  std::string Names() const override { return "X and the parameters A to Z"; }
  std::string Refusal() const override { return "Y is the result, not a name in the model"; }
  void Letter(char letter) override {
    if (letter == 'Y') m_usesY = true;
    steps.push_back({OP_FETCH, 0, letter == 'X' ? kX : letter});
  }
  void Number(double value) override { steps.push_back({OP_FLOATLIT, value, 0}); }
  void Operation(std::uint8_t opcode) override { steps.push_back({opcode, 0, 0}); }
  void Restart() override {
    steps.clear();
    m_usesY = false;
    m_hasTarget = true;
  }
  int Finish(char target) override {
    // y = f(x): Y names the result only, and an "=" must give it.
    if (m_usesY || (m_hasTarget && target != 'Y')) return EXPRESSION_NO_VARIABLE;
    return EXPRESSION_OK;
  }

  struct Step {
    std::uint8_t opcode;  // OP_FLOATLIT (value), OP_FETCH (parameter, or -1 for X), or a float op
    double value;
    int parameter;
  };
  std::vector<Step> steps;  // a parameter named by its letter until Compile numbers it

 private:
  bool m_usesY = false;
  bool m_hasTarget = false;
};

}  // namespace

int FormulaModel::Compile(std::string_view text, FormulaError* error) {
  m_steps.clear();
  m_parameters.clear();
  ModelWriter writer;
  const int code = ParseFormula(text, writer, error);
  if (code != EXPRESSION_OK) return code;
  for (const auto& s : writer.steps)
    if (s.opcode == OP_FETCH && s.parameter != kX &&
        m_parameters.find(static_cast<char>(s.parameter)) == std::string::npos)
      m_parameters += static_cast<char>(s.parameter);
  if (m_parameters.empty()) {
    if (error) *error = {0, "the formula names no parameter"};
    return EXPRESSION_NO_VARIABLE;
  }
  std::sort(m_parameters.begin(), m_parameters.end());
  static const std::pair<std::uint8_t, FormulaStep::Kind> kBinary[] = {
      {OP_FPLUS, FormulaStep::ADD},      {OP_FMINUS, FormulaStep::SUBTRACT},
      {OP_FSTAR, FormulaStep::MULTIPLY}, {OP_FSLASH, FormulaStep::DIVIDE},
      {OP_FPOW, FormulaStep::POWER},     {OP_FNEGATE, FormulaStep::NEGATE}};
  for (const auto& s : writer.steps) {
    FormulaStep step;
    if (s.opcode == OP_FLOATLIT) {
      step.kind = FormulaStep::LITERAL;
      step.literal = s.value;
    } else if (s.opcode == OP_FETCH && s.parameter == kX) {
      step.kind = FormulaStep::LOAD_X;
    } else if (s.opcode == OP_FETCH) {
      step.kind = FormulaStep::PARAMETER;
      step.parameter = static_cast<int>(m_parameters.find(static_cast<char>(s.parameter)));
    } else {
      step.kind = FormulaStep::FUNCTION;
      step.function = s.opcode;
      for (const auto& [opcode, kind] : kBinary)
        if (opcode == s.opcode) step.kind = kind;
    }
    m_steps.push_back(step);
  }
  m_depth = FormulaDepth(m_steps);
  return EXPRESSION_OK;
}

double FormulaModel::operator()(double x, const double* a) const {
  if (m_steps.empty()) return NAN;
  // A formula of at most EXPRESSION_MAX characters never holds more operands than that.
  double rows[EXPRESSION_MAX + 1];
  FormulaValue stack[EXPRESSION_MAX + 1];
  int count = 1;
  const FormulaInputs inputs{&x, nullptr, /*narrow=*/false, a, /*libraryFunctions=*/true};
  const FormulaValue result = EvaluateFormulaSteps<false>(m_steps.data(), m_steps.size(), inputs,
                                                          count, rows, 1, stack);
  return result.scalar ? result.value : result.v[0];
}

}  // namespace torven
