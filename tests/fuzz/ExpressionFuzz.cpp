// Fuzz target: arbitrary text as a formula; accepted ones run over a small dataset, and the
// native loop must give the bits of the plain steps. The same text as a fit model is
// evaluated with every parameter it may name.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "expr/Expression.h"
#include "expr/FormulaModel.h"
#include "forth/ForthVm.h"

using namespace torven;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ForthEngine* engine = new ForthEngine;
  std::string text(reinterpret_cast<const char*>(data), size);
  ComplexDataset d(5, "D", "");
  const float values[] = {1.5f, -2, 0.5f, 0, 3, -1, 1e30f, 0, 2, -0.0f, 7, 1, 1e-30f, 4, 0};
  std::memcpy(d.GetPoints(), values, sizeof values);
  std::ostringstream out;
  ExpressionResult r = ApplyExpression(*engine, &d, text, out);
  if (r.compileCode == 0 && (!r.ran || d.GetExtrema()[0] > d.GetExtrema()[1])) __builtin_trap();
  std::ostringstream drain;
  ForthCode abort;
  abort.Emit(OP_ABORT);
  ForthRun(*engine, abort, drain);
  FormulaModel model;
  const double parameters[26] = {1, -2, 0.5, 0, 1e300, -1e-300, 3};
  if (model.Compile(text) == EXPRESSION_OK && model.Parameters().empty()) __builtin_trap();
  for (double x : {0.0, -1.5, 1e308}) (void)model(x, parameters);
  return 0;
}
