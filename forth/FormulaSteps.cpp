// The steps of a formula over points.
#include "forth/FormulaSteps.h"

namespace torven {

// Counts pushes and pops, without evaluating, to find how many stack levels EvaluateFormulaSteps
// needs.
int FormulaDepth(const std::vector<FormulaStep>& steps) {
  int depth = 0, deepest = 0;
  for (const FormulaStep& step : steps) {
    switch (step.kind) {
      case FormulaStep::LOAD_X:
      case FormulaStep::LOAD_Y:
      case FormulaStep::PARAMETER:
      case FormulaStep::LITERAL:
        ++depth;
        break;
      case FormulaStep::NEGATE:
      case FormulaStep::FUNCTION:
        break;
      // Two operands become one: LOAD_X, LOAD_Y, ADD gives depths 1, 2, 1, so 2 is returned.
      default:
        --depth;
        break;
    }
    deepest = std::max(deepest, depth);
  }
  return deepest;
}

}  // namespace torven
