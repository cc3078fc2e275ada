// The formula functions over arrays and over one value: SLEEF's two-double functions, or its
// AVX2 ones.
#include "forth/VectorMath.h"

#include <emmintrin.h>
#include <sleef.h>

#include "forth/ForthCode.h"

namespace torven {

namespace {

using Pair = decltype(&Sleef_sind2_u10sse2);  // (SLEEF declares its results const)

// The function of opcode, with SLEEF's two-double one for SSE2 (named, not SLEEF's
// dispatcher, whose choice could differ from one processor to another), or false.
bool Find(std::uint8_t opcode, VectorFunction& function, Pair& pair) {
  // On false, function and pair stay unset, so callers must test the result before using either.
  switch (opcode) {
    case OP_FSIN: function = VectorFunction::Sin, pair = Sleef_sind2_u10sse2; return true;
    case OP_FCOS: function = VectorFunction::Cos, pair = Sleef_cosd2_u10sse2; return true;
    case OP_FTAN: function = VectorFunction::Tan, pair = Sleef_tand2_u10sse2; return true;
    case OP_FASIN: function = VectorFunction::Asin, pair = Sleef_asind2_u10sse2; return true;
    case OP_FACOS: function = VectorFunction::Acos, pair = Sleef_acosd2_u10sse2; return true;
    case OP_FATAN: function = VectorFunction::Atan, pair = Sleef_atand2_u10sse2; return true;
    case OP_FEXP: function = VectorFunction::Exp, pair = Sleef_expd2_u10sse2; return true;
    case OP_FLN: function = VectorFunction::Ln, pair = Sleef_logd2_u10sse2; return true;
    case OP_FLOG: function = VectorFunction::Log10, pair = Sleef_log10d2_u10sse2; return true;
    case OP_FSQRT: function = VectorFunction::Sqrt, pair = Sleef_sqrtd2_u05sse2; return true;
    case OP_FABS: function = VectorFunction::Abs, pair = Sleef_fabsd2_sse2; return true;
    default: return false;
  }
}

// Both features are needed, since the AVX2 file is built with both. The answer is worked out once
// and kept, so scalar and array calls in one process take the same path and their bits agree.
bool Avx2() {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return avx2;
}

// With x in both lanes, the reduction depends on x alone; the low lane is the result.
double Lane(Pair f, double x) { return _mm_cvtsd_f64(f(_mm_set1_pd(x))); }

}  // namespace

bool IsVectorFunction(std::uint8_t opcode) {
  VectorFunction function;
  Pair pair;
  return Find(opcode, function, pair);
}

double ScalarFunction(std::uint8_t opcode, double x) {
  VectorFunction function;
  Pair f;
  // An opcode outside the table gives x back unchanged, while ApplyVectorFunction leaves out
  // untouched.
  if (!Find(opcode, function, f)) return x;
  return Avx2() ? ScalarFunctionAvx2(function, x) : Lane(f, x);
}

void ApplyVectorFunction(std::uint8_t opcode, const double* in, double* out, int count) {
  VectorFunction function;
  Pair f;
  if (!Find(opcode, function, f)) return;
  if (Avx2()) {
    ApplyVectorFunctionAvx2(function, in, out, count);
    return;
  }
  const bool trig = function == VectorFunction::Sin || function == VectorFunction::Cos ||
                    function == VectorFunction::Tan;
  int j = 0;
  for (; j + 2 <= count; j += 2) {
    // 14 and 20 fall in ranges 0 and 1, so each is computed alone; 20 and 300 share range 1 and go
    // as a pair. Writing out[j] before reading in[j + 1] is harmless when out is in, but not when
    // out starts one element later.
    if (trig && TrigReduction(in[j]) != TrigReduction(in[j + 1])) {
      out[j] = Lane(f, in[j]);
      out[j + 1] = Lane(f, in[j + 1]);
    } else {
      // Unaligned load and store, so the arrays need no 16-byte alignment.
      _mm_storeu_pd(out + j, f(_mm_loadu_pd(in + j)));
    }
  }
  // An odd count leaves one value: with 5, pairs start at 0 and 2 and j ends at 4, where loading a
  // pair would read past the end.
  if (j < count) out[j] = Lane(f, in[j]);
}

}  // namespace torven
