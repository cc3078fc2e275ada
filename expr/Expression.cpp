// Formulas in X and Y: compiled into a virtual-machine program that loops over a dataset's
// points and rewrites X or Y of each in place.
#include "expr/Expression.h"

#include <cstdio>
#include <string>

#include "data/ExtremaFold.h"
#include "forth/ForthEngineState.h"
#include "forth/ForthPointLoop.h"
#include "forth/ForthStatus.h"
#include "forth/ForthVm.h"

namespace torven {

namespace {

void EmitInt(ForthCode& code, std::int32_t v) {
  code.Emit(OP_INTLIT);
  code.Emit32(v);
}

// Writes a formula as the point loop's body: X and Y load the point's values, the result
// is stored into the target.
class LoopWriter : public FormulaWriter {
 public:
  explicit LoopWriter(ForthCode& code) : m_code(code) {
    EmitPointLoopHead(m_code);
    m_bodyStart = m_code.Size();
  }
  bool Accepts(char letter) const override { return letter == 'X' || letter == 'Y'; }
  void Letter(char letter) override { EmitPointLoad(m_code, letter == 'Y'); }
  void Number(double value) override {
    m_code.Emit(OP_FLOATLIT);
    m_code.EmitDouble(value);
  }
  void Operation(std::uint8_t opcode) override { m_code.Emit(opcode); }
  void Restart() override {
    while (m_code.Size() > m_bodyStart) m_code.Unemit();
  }
  int Finish(char target) override {
    EmitPointLoopTail(m_code, target == 'Y');
    m_code.Emit(OP_EXIT);
    return EXPRESSION_OK;
  }

 private:
  ForthCode& m_code;
  std::size_t m_bodyStart = 0;
};

// Lends the dataset's values to the engine for one run.
class LentBlock {
 public:
  LentBlock(ForthEngine& engine, float* values, std::size_t count)
      : m_engine(engine),
        m_address(ForthLend(engine, values, static_cast<std::uint32_t>(count * sizeof(float)))) {}
  ~LentBlock() {
    if (m_address) ForthTakeBack(m_engine, m_address);
  }
  std::uint32_t Address() const { return m_address; }

 private:
  ForthEngine& m_engine;
  std::uint32_t m_address;
};

}  // namespace

int CompileExpression(ForthCode& code, std::string_view text, FormulaError* error) {
  LoopWriter writer(code);
  return ParseFormula(text, writer, error);
}

ExpressionResult ApplyExpression(ForthEngine& engine, Dataset* dataset, std::string_view text,
                                 std::ostream& out) {
  ExpressionResult result;
  ForthCode program;
  result.compileCode = CompileExpression(program, text, &result.compileError);
  if (result.compileCode != 0 || !dataset || dataset->GetPointCount() == 0) return result;

  const int k = dataset->GetDimension();
  const int n = dataset->GetPointCount();
  // The engine's addresses are 32 bits: a block beyond that cannot be lent.
  if (static_cast<std::uint64_t>(n) * k * sizeof(float) >= (std::uint64_t(1) << 31)) {
    result.runCode = FORTH_OUT_OF_MEMORY;
    return result;
  }
  LentBlock block(engine, dataset->GetPoints(), static_cast<std::size_t>(n) * k);
  result.ran = true;
  // Points of two values: their extrema are folded as the native loop writes them, while they
  // are in the cache, instead of in a pass of their own after it. Anything else (the plain
  // steps taking over, points of three values) leaves the fold incomplete, and the pass runs.
  ExtremaFold fold(dataset->GetPoints(), k == 2 ? n : 0);
  if (k == 2) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(dataset->GetPoints());
    ForthOnPointsStored(engine, [&fold, first, n](const std::uint8_t* at, int count) {
      const std::ptrdiff_t bytes = at - first;
      fold.Fold(bytes >= 0 && bytes % 8 == 0 && bytes / 8 < n ? bytes / 8 : -1, count);
    });
  }
  if (!block.Address()) {
    result.runCode = FORTH_OUT_OF_MEMORY;
  } else {
    ForthCode loader;
    loader.Emit(OP_ADDRLIT);
    loader.Emit32(static_cast<std::int32_t>(block.Address()));
    EmitInt(loader, k);
    EmitInt(loader, n);
    loader.Emit(OP_EXIT);
    result.runCode = ForthRun(engine, loader, out);
    // A loader that could not push its three cells leaves nothing for the program to use.
    if (result.runCode == 0) {
      std::int64_t failed = -1;
      result.runCode = ForthRunOverPoints(engine, program, out, block.Address(),
                                          std::int64_t(k) * sizeof(float), n, &failed);
      result.failedPoint = static_cast<int>(failed);
    }
  }
  ForthOnPointsStored(engine, nullptr);
  if (!dataset->TakeExtrema(fold)) dataset->ComputeExtrema();
  return result;
}

std::string ExpressionFailureMessage(const ExpressionResult& result, const Dataset* dataset,
                                     std::string_view text) {
  if (result.compileCode != 0) {
    const FormulaError& e = result.compileError;
    std::string message = "Expression Compiler Error " + std::to_string(result.compileCode);
    if (e.column > 0) message += " at column " + std::to_string(e.column);
    if (!e.reason.empty()) message += ": " + e.reason;
    // The text with a caret under the column (a column past the end: after the last one).
    if (e.column > 0 && text.size() <= EXPRESSION_MAX)
      message += "\n" + std::string(text) + "\n" + std::string(e.column - 1, ' ') + "^";
    return message;
  }
  if (result.runCode == 0) return "";
  std::string message = "Execution Error: " + std::to_string(result.runCode);
  if (const char* meaning = ForthVmMeaning(result.runCode); meaning && *meaning)
    message += std::string(": ") + meaning;
  if (dataset && result.failedPoint >= 0 && result.failedPoint < dataset->GetPointCount()) {
    char x[32];
    std::snprintf(x, sizeof x, "%g",
                  dataset->GetPoints()[std::size_t(result.failedPoint) * dataset->GetDimension()]);
    message += " at point " + std::to_string(result.failedPoint + 1) + " (x = " + x + ")";
  }
  return message;
}

}  // namespace torven
