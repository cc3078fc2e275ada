// The fusion pass: runs of opcodes that the core loop has one routine for, recognised in
// code placed for running.
#include "forth/ForthEngineState.h"

namespace torven {

using namespace forth_engine;

int ForthOperandSize(std::uint8_t opcode) {
#define FORTH_OP(name, id, value, operand, where) \
  if (opcode == value) return operand;
#define FORTH_ALIAS(name, id)
#define FORTH_FUSE(id, value, first, ...) \
  if (opcode == value) return ForthOperandSize(first);
#include "forth/Opcodes.def"
#undef FORTH_OP
#undef FORTH_ALIAS
#undef FORTH_FUSE
  return 0;
}

namespace {

struct FusedRun {
  std::uint8_t opcode;
  std::uint8_t steps[12];
  std::size_t length;
};

template <class... Steps>
constexpr std::size_t CountSteps(Steps...) {
  return sizeof...(Steps);
}

constexpr FusedRun kFusedRuns[] = {
#define FORTH_OP(name, id, value, operand, where)
#define FORTH_ALIAS(name, id)
#define FORTH_FUSE(id, value, ...) {value, {__VA_ARGS__}, CountSteps(__VA_ARGS__)},
#include "forth/Opcodes.def"
#undef FORTH_OP
#undef FORTH_ALIAS
#undef FORTH_FUSE
};

bool IsFusedOpcode(std::uint8_t opcode) { return ForthUnfuse(opcode) != opcode; }

// Whether the instructions from position i are the run's steps.
bool Matches(const std::uint8_t* code, std::size_t size, std::size_t i, const FusedRun& run) {
  for (std::size_t s = 0; s < run.length; ++s) {
    if (i >= size || code[i] != run.steps[s]) return false;
    i += 1 + ForthOperandSize(code[i]);
  }
  return i <= size;
}

}  // namespace

std::uint8_t ForthUnfuse(std::uint8_t opcode) {
  for (const FusedRun& run : kFusedRuns)
    if (run.opcode == opcode) return run.steps[0];
  return opcode;
}

void ForthFuse(std::uint8_t* code, std::size_t size) {
  for (std::size_t i = 0; i < size;) {
    std::uint8_t opcode = code[i];
    if (IsFusedOpcode(opcode)) {
      // Never emitted by a compiler: as in code that was not placed, no routine runs it.
      code[i] = kNoOpcode;
      ++i;
      continue;
    }
    for (const FusedRun& run : kFusedRuns) {
      if (run.steps[0] == opcode && Matches(code, size, i, run)) {
        code[i] = run.opcode;
        break;
      }
    }
    i += 1 + ForthOperandSize(opcode);
  }
}

}  // namespace torven
