// A user's fit model: a formula in X and parameters, kept as postfix steps and evaluated in
// double precision.
#include "expr/FormulaModel.h"

#include <algorithm>
#include <cmath>

#include "forth/ForthCode.h"

namespace torven {

namespace {

// Writes the formula's steps as the evaluator takes them; a parameter carries its letter until
// Compile numbers it.
class ModelWriter : public FormulaWriter {
 public:
  bool Accepts(char letter) const override { return letter >= 'A' && letter <= 'Z'; }
  std::string Names() const override { return "X and the parameters A to Z"; }
  std::string Refusal() const override { return "Y is the result, not a name in the model"; }
  void Letter(char letter) override {
    if (letter == 'Y') m_usesY = true;
    FormulaStep step;
    step.kind = letter == 'X' ? FormulaStep::LOAD_X : FormulaStep::PARAMETER;
    step.parameter = letter;
    steps.push_back(step);
  }
  void Number(double value) override {
    FormulaStep step;
    step.literal = value;  // a LITERAL
    steps.push_back(step);
  }
  void Operation(std::uint8_t opcode) override {
    static const std::pair<std::uint8_t, FormulaStep::Kind> kArithmetic[] = {
        {OP_FPLUS, FormulaStep::ADD},      {OP_FMINUS, FormulaStep::SUBTRACT},
        {OP_FSTAR, FormulaStep::MULTIPLY}, {OP_FSLASH, FormulaStep::DIVIDE},
        {OP_FPOW, FormulaStep::POWER},     {OP_FNEGATE, FormulaStep::NEGATE}};
    FormulaStep step;
    step.kind = FormulaStep::FUNCTION;
    step.function = opcode;
    for (const auto& [op, kind] : kArithmetic)
      if (op == opcode) step.kind = kind;
    steps.push_back(step);
  }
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

  std::vector<FormulaStep> steps;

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
  for (const FormulaStep& s : writer.steps)
    if (s.kind == FormulaStep::PARAMETER &&
        m_parameters.find(static_cast<char>(s.parameter)) == std::string::npos)
      m_parameters += static_cast<char>(s.parameter);
  if (m_parameters.empty()) {
    if (error) *error = {0, "the formula names no parameter"};
    return EXPRESSION_NO_VARIABLE;
  }
  // The parameters are numbered in alphabetical order: a[i] is Parameters()[i].
  std::sort(m_parameters.begin(), m_parameters.end());
  m_steps = std::move(writer.steps);
  for (FormulaStep& s : m_steps)
    if (s.kind == FormulaStep::PARAMETER)
      s.parameter = static_cast<int>(m_parameters.find(static_cast<char>(s.parameter)));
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
