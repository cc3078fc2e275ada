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

// x squared as pow gives it: the product, when it is exact (at most 26 significant bits and
// far from overflow and underflow), since pow returns an exactly representable result
// exactly; pow itself otherwise.
double Power(double f, double g) {
  if (g == 2.0) {
    std::uint64_t bits;
    std::memcpy(&bits, &f, 8);
    int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if ((bits & ((std::uint64_t(1) << 27) - 1)) == 0 && exponent > 1023 - 400 &&
        exponent < 1023 + 400)
      return f * f;
  }
  return std::pow(f, g);
}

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
    ForthPointLoop::Step step{ForthPointLoop::LITERAL};
    Reader load = r;
    if (load.Take(kLoadX)) {
      step.kind = ForthPointLoop::LOAD_X;
      r = load;
      ++depth;
    } else if (load = r; load.Take(kLoadY)) {
      step.kind = ForthPointLoop::LOAD_Y;
      loop.readsY = true;
      r = load;
      ++depth;
    } else if (r.At(OP_RFETCH)) {
      return false;
    } else if (r.TakeFloat(step.literal)) {
      ++depth;
    } else if (r.At(OP_FNEGATE)) {
      r.Take(OP_FNEGATE);
      step.kind = ForthPointLoop::NEGATE;
      if (depth < 1) return false;
    } else if (!r.AtEnd() && IsVectorFunction(r.Peek())) {
      step.kind = ForthPointLoop::FUNCTION;
      step.function = r.Peek();
      r.Take(step.function);
      if (depth < 1) return false;
    } else {
      static const std::pair<std::uint8_t, ForthPointLoop::Kind> kBinary[] = {
          {OP_FPLUS, ForthPointLoop::ADD},      {OP_FMINUS, ForthPointLoop::SUBTRACT},
          {OP_FSTAR, ForthPointLoop::MULTIPLY}, {OP_FSLASH, ForthPointLoop::DIVIDE},
          {OP_FPOW, ForthPointLoop::POWER}};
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

// One value of the body for every point of a block: a vector, or one number for all (a
// literal, or what literals make). A narrow vector holds values read from the points,
// floats widened, whose squares are exact.
struct Operand {
  bool scalar = false;
  bool narrow = false;
  double value = 0;
  double* v = nullptr;
};

#define TORVEN_INLINE [[gnu::always_inline]] inline

// A function of a value that is the same for every point (of literals): as the plain core.
double ScalarFunction(std::uint8_t opcode, double f) {
  switch (opcode) {
    case OP_FSIN: return std::sin(f);
    case OP_FCOS: return std::cos(f);
    case OP_FTAN: return std::tan(f);
    case OP_FASIN: return std::asin(f);
    case OP_FACOS: return std::acos(f);
    case OP_FATAN: return std::atan(f);
    case OP_FEXP: return std::exp(f);
    case OP_FLN: return std::log(f);
    case OP_FLOG: return std::log10(f);
    case OP_FSQRT: return std::sqrt(f);
    case OP_FABS: return std::fabs(f);
    default: return f;
  }
}

template <class F>
TORVEN_INLINE Operand Binary(const Operand& a, const Operand& b, double* out, int count, F f) {
  if (a.scalar && b.scalar) return Operand{true, false, f(a.value, b.value), nullptr};
  if (a.scalar) {
    for (int j = 0; j < count; ++j) out[j] = f(a.value, b.v[j]);
  } else if (b.scalar) {
    for (int j = 0; j < count; ++j) out[j] = f(a.v[j], b.value);
  } else {
    for (int j = 0; j < count; ++j) out[j] = f(a.v[j], b.v[j]);
  }
  return Operand{false, false, 0, out};
}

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
TORVEN_INLINE void StoreNarrowed(const Operand& result, std::uint8_t* p, std::size_t stride,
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
  std::vector<double> storage(depth * kBlock);
  std::vector<Operand> stack;
  stack.reserve(depth);
  for (int start = first; start < n; start += kBlock) {
    if (interrupt.load(std::memory_order_relaxed)) return start;
    if (progress) progress->store(static_cast<double>(start) / n, std::memory_order_relaxed);
    int count = std::min(kBlock, n - start);
    std::uint8_t* points = base + static_cast<std::size_t>(start) * stride;
    stack.clear();
    // Each stack level has its own row of storage, so that a result can replace its left
    // operand in place.
    auto row = [&](std::size_t level) { return storage.data() + level * kBlock; };
    for (const ForthPointLoop::Step& step : loop.steps) {
      const std::size_t level = stack.size();
      switch (step.kind) {
        case ForthPointLoop::LOAD_X:
        case ForthPointLoop::LOAD_Y: {
          double* to = row(level);
          const std::size_t offset = step.kind == ForthPointLoop::LOAD_Y ? 4 : 0;
          LoadWidened(points, offset, stride, count, to);
          stack.push_back(Operand{false, true, 0, to});
          break;
        }
        case ForthPointLoop::LITERAL: stack.push_back(Operand{true, false, step.literal, nullptr}); break;
        case ForthPointLoop::NEGATE: {
          Operand& a = stack.back();
          if (a.scalar) {
            a.value = -a.value;
          } else {
            double* to = row(level - 1);
            for (int j = 0; j < count; ++j) to[j] = -a.v[j];
            a = Operand{false, a.narrow, 0, to};  // a sign keeps the square exact
          }
          break;
        }
        case ForthPointLoop::FUNCTION: {
          Operand& a = stack.back();
          if (a.scalar) {
            a.value = ScalarFunction(step.function, a.value);
          } else {
            double* to = row(level - 1);
            // abs and sqrt are single instructions, in this loop's own vector width (sqrt
            // rounds correctly, as the C library's); the others are SLEEF's.
            if (step.function == OP_FABS) {
              for (int j = 0; j < count; ++j) to[j] = std::fabs(a.v[j]);
            } else if (step.function == OP_FSQRT) {
              for (int j = 0; j < count; ++j) to[j] = std::sqrt(a.v[j]);
            } else {
              ApplyVectorFunction(step.function, a.v, to, count);
            }
            a = Operand{false, false, 0, to};
          }
          break;
        }
        default: {
          Operand b = stack.back();
          stack.pop_back();
          Operand a = stack.back();
          double* out = row(level - 2);
          switch (step.kind) {
            case ForthPointLoop::ADD: a = Binary(a, b, out, count, [](double x, double y) { return x + y; }); break;
            case ForthPointLoop::SUBTRACT: a = Binary(a, b, out, count, [](double x, double y) { return x - y; }); break;
            case ForthPointLoop::MULTIPLY: a = Binary(a, b, out, count, [](double x, double y) { return x * y; }); break;
            case ForthPointLoop::POWER:
              if (!a.scalar && a.narrow && b.scalar && b.value == 2.0) {
                // A widened float has at most 24 significant bits: its square is exact.
                for (int j = 0; j < count; ++j) out[j] = a.v[j] * a.v[j];
                a = Operand{false, false, 0, out};
              } else {
                a = Binary(a, b, out, count, Power);
              }
              break;
            case ForthPointLoop::DIVIDE: {
              // A point whose divisor is 0 stops the loop there: the points before it are
              // finished, and it is left for the plain steps, which fail on it.
              int zero = b.scalar ? (b.value == 0.0 ? 0 : count)
                                  : static_cast<int>(std::find(b.v, b.v + count, 0.0) - b.v);
              count = zero;
              a = Binary(a, b, out, count, [](double x, double y) { return x / y; });
              break;
            }
            default: break;
          }
          stack.back() = a;
          break;
        }
      }
    }
    const Operand& result = stack.back();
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
