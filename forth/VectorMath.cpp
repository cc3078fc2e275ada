// The formula functions over arrays: SLEEF's two-double functions, or its AVX2 ones.
#include "forth/VectorMath.h"

#include <emmintrin.h>
#include <sleef.h>

#include "forth/ForthCode.h"

namespace torven {

namespace {

using Pair = decltype(&Sleef_sind2_u10);  // (SLEEF declares its results const)

// The function of opcode, with SLEEF's two-double one (SLEEF picks SSE2 or SSE4), or false.
bool Find(std::uint8_t opcode, VectorFunction& function, Pair& pair) {
  switch (opcode) {
    case OP_FSIN: function = VectorFunction::Sin, pair = Sleef_sind2_u10; return true;
    case OP_FCOS: function = VectorFunction::Cos, pair = Sleef_cosd2_u10; return true;
    case OP_FTAN: function = VectorFunction::Tan, pair = Sleef_tand2_u10; return true;
    case OP_FASIN: function = VectorFunction::Asin, pair = Sleef_asind2_u10; return true;
    case OP_FACOS: function = VectorFunction::Acos, pair = Sleef_acosd2_u10; return true;
    case OP_FATAN: function = VectorFunction::Atan, pair = Sleef_atand2_u10; return true;
    case OP_FEXP: function = VectorFunction::Exp, pair = Sleef_expd2_u10; return true;
    case OP_FLN: function = VectorFunction::Ln, pair = Sleef_logd2_u10; return true;
    case OP_FLOG: function = VectorFunction::Log10, pair = Sleef_log10d2_u10; return true;
    case OP_FSQRT: function = VectorFunction::Sqrt, pair = Sleef_sqrtd2_u05; return true;
    case OP_FABS: function = VectorFunction::Abs, pair = Sleef_fabsd2; return true;
    default: return false;
  }
}

}  // namespace

bool IsVectorFunction(std::uint8_t opcode) {
  VectorFunction function;
  Pair pair;
  return Find(opcode, function, pair);
}

void ApplyVectorFunction(std::uint8_t opcode, const double* in, double* out, int count) {
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  VectorFunction function;
  Pair f;
  if (!Find(opcode, function, f)) return;
  if (avx2) {
    ApplyVectorFunctionAvx2(function, in, out, count);
    return;
  }
  int j = 0;
  for (; j + 2 <= count; j += 2) _mm_storeu_pd(out + j, f(_mm_loadu_pd(in + j)));
  if (j < count) {  // the last one alone, in a pair of its own
    double last[2] = {in[j], 0};
    _mm_storeu_pd(last, f(_mm_loadu_pd(last)));
    out[j] = last[0];
  }
}

}  // namespace torven
