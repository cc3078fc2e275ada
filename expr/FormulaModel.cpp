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

  std::vector<FormulaModel::Step>
      steps;  // a parameter named by its letter until Compile numbers it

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
  for (const auto& s : writer.steps) {
    const int index = s.opcode == OP_FETCH && s.parameter != kX
                          ? static_cast<int>(m_parameters.find(static_cast<char>(s.parameter)))
                          : s.parameter;
    m_steps.push_back({s.opcode, s.value, index});
  }
  return EXPRESSION_OK;
}

double FormulaModel::operator()(double x, const double* a) const {
  if (m_steps.empty()) return NAN;
  // A formula of at most EXPRESSION_MAX characters never holds more operands than that.
  double stack[EXPRESSION_MAX + 1];
  int top = -1;
  for (const Step& s : m_steps) {
    if (s.opcode == OP_FLOATLIT || s.opcode == OP_FETCH) {
      stack[++top] = s.opcode == OP_FLOATLIT ? s.value : s.parameter == kX ? x : a[s.parameter];
      continue;
    }
    const bool binary = s.opcode == OP_FPLUS || s.opcode == OP_FMINUS || s.opcode == OP_FSTAR ||
                        s.opcode == OP_FSLASH || s.opcode == OP_FPOW;
    const double g = binary ? stack[top--] : 0;
    double& f = stack[top];
    switch (s.opcode) {
      case OP_FPLUS:
        f += g;
        break;
      case OP_FMINUS:
        f -= g;
        break;
      case OP_FSTAR:
        f *= g;
        break;
      case OP_FSLASH:
        f /= g;
        break;
      case OP_FPOW:
        f = std::pow(f, g);
        break;
      case OP_FNEGATE:
        f = -f;
        break;
      case OP_FSIN:
        f = std::sin(f);
        break;
      case OP_FCOS:
        f = std::cos(f);
        break;
      case OP_FTAN:
        f = std::tan(f);
        break;
      case OP_FASIN:
        f = std::asin(f);
        break;
      case OP_FACOS:
        f = std::acos(f);
        break;
      case OP_FATAN:
        f = std::atan(f);
        break;
      case OP_FEXP:
        f = std::exp(f);
        break;
      case OP_FLN:
        f = std::log(f);
        break;
      case OP_FLOG:
        f = std::log10(f);
        break;
      case OP_FSQRT:
        f = std::sqrt(f);
        break;
      case OP_FABS:
        f = std::fabs(f);
        break;
    }
  }
  return stack[0];
}

}  // namespace torven
