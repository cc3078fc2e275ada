// Formulas in X and Y: compiled into a virtual-machine program that loops over a dataset's
// points and rewrites X or Y of each in place.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "data/Dataset.h"
#include "expr/FormulaParser.h"
#include "forth/ForthCode.h"

namespace torven {

class ForthEngine;

// Appends the program for text to code and returns an ExpressionCode (ParseFormula's rules;
// the target is the first X or Y of the text). On a non-zero result the bytes appended must
// not be run.
int CompileExpression(ForthCode& code, std::string_view text, FormulaError* error = nullptr);

struct ExpressionResult {
  int compileCode = 0;  // non-zero: the formula was refused (compileError says where and why)
  int runCode = 0;      // non-zero: "Execution Error: %d"
  bool ran = false;     // false when there was nothing to run it on
  int failedPoint = -1;  // with runCode: the point (from 0) the run stopped at, when known
  FormulaError compileError;  // with compileCode: where and why
};

// The message of a failed result of text: "Expression Compiler Error 2 at column 5: z is not
// a name here; the names are X and Y", then the text and a caret under that column;
// "Execution Error: 4: division by zero at point 3 (x = 2)"; empty for a result that did
// not fail.
std::string ExpressionFailureMessage(const ExpressionResult& result, const Dataset* dataset,
                                     std::string_view text);

// Compiles text and runs it over every point of dataset, in place; the extrema are
// recomputed whatever the run returned. With no dataset, or one without points, nothing
// runs and nothing changes (a text that does not compile is reported all the same). The
// run can be stopped through the engine's interrupt.
ExpressionResult ApplyExpression(ForthEngine& engine, Dataset* dataset, std::string_view text,
                                 std::ostream& out);

}  // namespace torven
