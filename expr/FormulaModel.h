// A formula in X with parameters, evaluated in double precision by the formula evaluator the
// point loop runs: the model a user fits to a dataset ("Y=A*exp(-B*X)+C").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expr/FormulaParser.h"
#include "forth/FormulaSteps.h"

namespace torven {

class FormulaModel {
 public:
  // Reads text with ParseFormula's rules: capital letters other than X and Y are the
  // parameters; Y may only name the target ("Y=…", or no "=" at all). Returns an
  // ExpressionCode; EXPRESSION_NO_VARIABLE also for a formula without a parameter.
  int Compile(std::string_view text, FormulaError* error = nullptr);
  // The parameters' letters in alphabetical order: a[i] below is Parameters()[i].
  const std::string& Parameters() const { return m_parameters; }
  // The formula at x with the parameters a (NaN where the mathematics gives none).
  double operator()(double x, const double* a) const;

 private:
  // The formula's steps, as the native point loop runs them (one evaluator for both).
  std::vector<FormulaStep> m_steps;
  std::string m_parameters;
};

}  // namespace torven
