// The formula functions four doubles a call: built for AVX2 and FMA, called only where the
// processor has both. It holds nothing but these loops (no inline function that other files
// share is built here with those instructions).
#include <immintrin.h>
#include <sleef.h>

#include "forth/VectorMath.h"

namespace torven {

namespace {

using Quad = decltype(&Sleef_sind4_u10avx2);

Quad Find(VectorFunction function) {
  switch (function) {
    case VectorFunction::Sin: return Sleef_sind4_u10avx2;
    case VectorFunction::Cos: return Sleef_cosd4_u10avx2;
    case VectorFunction::Tan: return Sleef_tand4_u10avx2;
    case VectorFunction::Asin: return Sleef_asind4_u10avx2;
    case VectorFunction::Acos: return Sleef_acosd4_u10avx2;
    case VectorFunction::Atan: return Sleef_atand4_u10avx2;
    case VectorFunction::Exp: return Sleef_expd4_u10avx2;
    case VectorFunction::Ln: return Sleef_logd4_u10avx2;
    case VectorFunction::Log10: return Sleef_log10d4_u10avx2;
    case VectorFunction::Sqrt: return Sleef_sqrtd4_u05avx2;
    case VectorFunction::Abs: return Sleef_fabsd4_avx2;
  }
  return Sleef_fabsd4_avx2;
}

double Lane(Quad f, double x) { return _mm256_cvtsd_f64(f(_mm256_set1_pd(x))); }

}  // namespace

double ScalarFunctionAvx2(VectorFunction function, double x) { return Lane(Find(function), x); }

void ApplyVectorFunctionAvx2(VectorFunction function, const double* in, double* out, int count) {
  const Quad f = Find(function);
  const bool trig = function == VectorFunction::Sin || function == VectorFunction::Cos ||
                    function == VectorFunction::Tan;
  int j = 0;
  for (; j + 4 <= count; j += 4) {
    const int range = trig ? TrigReduction(in[j]) : 0;
    if (trig && (TrigReduction(in[j + 1]) != range || TrigReduction(in[j + 2]) != range ||
                 TrigReduction(in[j + 3]) != range)) {
      for (int k = 0; k < 4; ++k) out[j + k] = Lane(f, in[j + k]);
    } else {
      _mm256_storeu_pd(out + j, f(_mm256_loadu_pd(in + j)));
    }
  }
  for (; j < count; ++j) out[j] = Lane(f, in[j]);
}

}  // namespace torven
