// The loop that an expression program runs over a dataset's points, run natively.
#include "forth/ForthPointLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "forth/ForthCode.h"
#include "forth/ForthVm.h"
#include "forth/VectorMath.h"

namespace torven {

namespace {

constexpr int kBlock = 256;

// One instruction of the shape; an integer literal carries its value.
struct Instruction {
  std::uint8_t opcode;
  std::int32_t value = 0;
};
using Piece = std::initializer_list<Instruction>;

// The return frame holds, above the loop's own cells, the stride 4k and the point address;
// the loop start comes before the last two >R, so each pass begins by moving the address
// and the stride back to the return stack.
constexpr Piece kHead = {{OP_SWAP}, {OP_INTLIT, 4}, {OP_STAR}, {OP_SWAP}, {OP_INTLIT, 0},
                         {OP_TOR},  {OP_TOR},       {OP_DOSTART}};
constexpr Piece kPassStart = {{OP_TOR}, {OP_TOR}};
constexpr Piece kLoadX = {{OP_RFETCH}, {OP_SFFETCH}};
constexpr Piece kLoadY = {{OP_RFETCH}, {OP_INTLIT, 4}, {OP_PLUS}, {OP_SFFETCH}};
constexpr Piece kStoreStart = {{OP_RFROM}, {OP_DUP}, {OP_TWOSWAP}, {OP_ROT}};
constexpr Piece kOffsetY = {{OP_INTLIT, 4}, {OP_PLUS}};
constexpr Piece kStoreEnd = {{OP_SFSTORE}, {OP_RFETCH}, {OP_PLUS}, {OP_RFROM},
                             {OP_LOOP},    {OP_TWODROP}};

void Emit(ForthCode& code, Piece piece) {
  for (const Instruction& i : piece) {
    code.Emit(i.opcode);
    if (i.opcode == OP_INTLIT) code.Emit32(i.value);
  }
}

class Reader {
 public:
  Reader(const std::uint8_t* code, std::size_t size) : m_code(code), m_size(size) {}
  // Placed code may hold fused opcodes: each stands for the first step of its run.
  bool At(std::uint8_t opcode) const {
    return m_pos < m_size && ForthUnfuse(m_code[m_pos]) == opcode;
  }
  bool Take(std::uint8_t opcode) {
    if (!At(opcode)) return false;
    m_pos += 1 + ForthOperandSize(opcode);
    return m_pos <= m_size;
  }
  // An integer literal with the given value.
  bool TakeInt(std::int32_t value) {
    if (!At(OP_INTLIT) || m_pos + 5 > m_size) return false;
    std::int32_t v;
    std::memcpy(&v, m_code + m_pos + 1, 4);
    if (v != value) return false;
    m_pos += 5;
    return true;
  }
  bool Take(Piece piece) {
    for (const Instruction& i : piece)
      if (!(i.opcode == OP_INTLIT ? TakeInt(i.value) : Take(i.opcode))) return false;
    return true;
  }
  bool TakeFloat(double& value) {
    if (!At(OP_FLOATLIT) || m_pos + 9 > m_size) return false;
    std::memcpy(&value, m_code + m_pos + 1, 8);
    m_pos += 9;
    return true;
  }
  std::size_t Position() const { return m_pos; }
  // The step at the position, unfused; 0 at the end.
  std::uint8_t Peek() const { return m_pos < m_size ? ForthUnfuse(m_code[m_pos]) : 0; }
  bool AtEnd() const { return m_pos >= m_size; }

 private:
  const std::uint8_t* m_code;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

}  // namespace

void EmitPointLoopHead(ForthCode& code) {
  Emit(code, kHead);
  Emit(code, kPassStart);
}

void EmitPointLoad(ForthCode& code, bool y) { Emit(code, y ? kLoadY : kLoadX); }

void EmitPointLoopTail(ForthCode& code, bool storeY) {
  Emit(code, kStoreStart);
  if (storeY) Emit(code, kOffsetY);
  Emit(code, kStoreEnd);
}

bool ParseForthPointLoop(const std::uint8_t* code, std::size_t size, ForthPointLoop& loop) {
  loop = ForthPointLoop();
  Reader r(code, size);
  if (!r.Take(kHead)) return false;
  loop.loopStart = r.Position();
  if (!r.Take(kPassStart)) return false;
  int depth = 0;
  for (;;) {
    FormulaStep step;
    Reader load = r;
    if (load.Take(kLoadX)) {
      step.kind = FormulaStep::LOAD_X;
      r = load;
      ++depth;
    } else if (load = r; load.Take(kLoadY)) {
      step.kind = FormulaStep::LOAD_Y;
      loop.readsY = true;
      r = load;
      ++depth;
    } else if (r.At(OP_RFETCH)) {
      return false;
    } else if (r.TakeFloat(step.literal)) {
      ++depth;
    } else if (r.At(OP_FNEGATE)) {
      r.Take(OP_FNEGATE);
      step.kind = FormulaStep::NEGATE;
      if (depth < 1) return false;
    } else if (!r.AtEnd() && IsVectorFunction(r.Peek())) {
      step.kind = FormulaStep::FUNCTION;
      step.function = r.Peek();
      r.Take(step.function);
      if (depth < 1) return false;
    } else {
      static const std::pair<std::uint8_t, FormulaStep::Kind> kBinary[] = {
          {OP_FPLUS, FormulaStep::ADD},      {OP_FMINUS, FormulaStep::SUBTRACT},
          {OP_FSTAR, FormulaStep::MULTIPLY}, {OP_FSLASH, FormulaStep::DIVIDE},
          {OP_FPOW, FormulaStep::POWER}};
      bool found = false;
      for (auto [opcode, kind] : kBinary) {
        if (r.At(opcode)) {
          r.Take(opcode);
          step.kind = kind;
          found = true;
        }
      }
      if (!found) break;
      if (depth < 2) return false;
      --depth;
    }
    loop.maxDepth = std::max(loop.maxDepth, depth);
    loop.steps.push_back(step);
  }
  if (depth != 1) return false;
  if (!r.Take(kStoreStart)) return false;
  if (r.At(OP_INTLIT)) {
    if (!r.Take(kOffsetY)) return false;
    loop.storeY = true;
  }
  if (!r.Take(kStoreEnd)) return false;
  loop.length = r.Position();
  return true;
}

namespace {

#define TORVEN_INLINE [[gnu::always_inline]] inline

// Value offset / 4 of count points stride bytes apart from p (floats, as the dataset lent
// holds), widened to doubles. Points of two floats have a loop of their own, with a stride
// the compiler knows, which it turns into vector loads; it reads nothing past the last value.
TORVEN_INLINE void LoadWidened(const std::uint8_t* p, std::size_t offset, std::size_t stride,
                               int count, double* to) {
  if (stride == 8) {
    const float* f = reinterpret_cast<const float*>(p + offset);
    for (int j = 0; j < count; ++j) to[j] = f[2 * j];
    return;
  }
  for (int j = 0; j < count; ++j) {
    float f;
    std::memcpy(&f, p + j * stride + offset, 4);
    to[j] = f;
  }
}

// The result narrowed to floats, into count points stride bytes apart from p; for points
// of two floats, again with a stride the compiler knows.
TORVEN_INLINE void StoreNarrowed(const FormulaValue& result, std::uint8_t* p, std::size_t stride,
                                 int count) {
  if (stride == 8 && !result.scalar) {
    float* f = reinterpret_cast<float*>(p);
    for (int j = 0; j < count; ++j) f[2 * j] = static_cast<float>(result.v[j]);
    return;
  }
  for (int j = 0; j < count; ++j) {
    const float f = static_cast<float>(result.scalar ? result.value : result.v[j]);
    std::memcpy(p + j * stride, &f, 4);
  }
}

TORVEN_INLINE int RunBlocks(const ForthPointLoop& loop, std::uint8_t* base, std::size_t stride,
                            int first, int n, const std::atomic<bool>& interrupt,
                            std::atomic<double>* progress, const PointsStored* stored) {
  const std::size_t depth = static_cast<std::size_t>(loop.maxDepth) + 1;
  // A row for X, one for Y, then one for each stack level.
  std::vector<double> storage((depth + 2) * kBlock);
  std::vector<FormulaValue> stack(depth);
  double* x = storage.data();
  double* y = x + kBlock;
  const FormulaInputs inputs{x, y, /*narrow=*/true, nullptr};
  const bool readsX = std::any_of(loop.steps.begin(), loop.steps.end(),
                                  [](const FormulaStep& s) { return s.kind == FormulaStep::LOAD_X; });
  for (int start = first; start < n; start += kBlock) {
    if (interrupt.load(std::memory_order_relaxed)) return start;
    if (progress) progress->store(static_cast<double>(start) / n, std::memory_order_relaxed);
    int count = std::min(kBlock, n - start);
    std::uint8_t* points = base + static_cast<std::size_t>(start) * stride;
    if (readsX) LoadWidened(points, 0, stride, count, x);
    if (loop.readsY) LoadWidened(points, 4, stride, count, y);
    const FormulaValue result =
        EvaluateFormulaSteps<true>(loop.steps.data(), loop.steps.size(), inputs, count,
                                   y + kBlock, kBlock, stack.data());
    const std::size_t offset = loop.storeY ? 4 : 0;
    StoreNarrowed(result, points + offset, stride, count);
    if (stored && count > 0) (*stored)(points, count);
    if (count < std::min(kBlock, n - start)) return start + count;
  }
  return n;
}

// The loop is built twice, for processors with AVX2 (four doubles at a time) and for any
// other; the arithmetic is the same IEEE double arithmetic either way (no fused
// multiply-add), so the results are the same bits.
__attribute__((target("avx2"))) int RunBlocksAvx2(const ForthPointLoop& loop,
                                                  std::uint8_t* base, std::size_t stride,
                                                  int first, int n,
                                                  const std::atomic<bool>& interrupt,
                                                  std::atomic<double>* progress,
                                                  const PointsStored* stored) {
  return RunBlocks(loop, base, stride, first, n, interrupt, progress, stored);
}

int RunBlocksPlain(const ForthPointLoop& loop, std::uint8_t* base, std::size_t stride, int first,
                   int n, const std::atomic<bool>& interrupt, std::atomic<double>* progress,
                   const PointsStored* stored) {
  return RunBlocks(loop, base, stride, first, n, interrupt, progress, stored);
}

}  // namespace

int RunForthPointLoop(const ForthPointLoop& loop, std::uint8_t* base, std::size_t stride,
                      int first, int n, const std::atomic<bool>& interrupt,
                      std::atomic<double>* progress, const PointsStored* stored) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return (avx2 ? RunBlocksAvx2 : RunBlocksPlain)(loop, base, stride, first, n, interrupt,
                                                 progress, stored);
}

}  // namespace torven
