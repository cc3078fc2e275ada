// The formula functions over arrays, four doubles a call: built for AVX2 and FMA, called only
// where the processor has both. It holds nothing but these loops (no inline function that
// other files share is built here with those instructions).
#include <immintrin.h>
#include <sleef.h>

#include "forth/VectorMath.h"

namespace torven {

void ApplyVectorFunctionAvx2(VectorFunction function, const double* in, double* out, int count) {
  decltype(&Sleef_sind4_u10avx2) f = nullptr;
  switch (function) {
    case VectorFunction::Sin: f = Sleef_sind4_u10avx2; break;
    case VectorFunction::Cos: f = Sleef_cosd4_u10avx2; break;
    case VectorFunction::Tan: f = Sleef_tand4_u10avx2; break;
    case VectorFunction::Asin: f = Sleef_asind4_u10avx2; break;
    case VectorFunction::Acos: f = Sleef_acosd4_u10avx2; break;
    case VectorFunction::Atan: f = Sleef_atand4_u10avx2; break;
    case VectorFunction::Exp: f = Sleef_expd4_u10avx2; break;
    case VectorFunction::Ln: f = Sleef_logd4_u10avx2; break;
    case VectorFunction::Log10: f = Sleef_log10d4_u10avx2; break;
    case VectorFunction::Sqrt: f = Sleef_sqrtd4_u05avx2; break;
    case VectorFunction::Abs: f = Sleef_fabsd4_avx2; break;
  }
  int j = 0;
  for (; j + 4 <= count; j += 4) _mm256_storeu_pd(out + j, f(_mm256_loadu_pd(in + j)));
  if (j < count) {  // the rest, padded to four
    double rest[4] = {0, 0, 0, 0};
    for (int k = 0; j + k < count; ++k) rest[k] = in[j + k];
    _mm256_storeu_pd(rest, f(_mm256_loadu_pd(rest)));
    for (int k = 0; j + k < count; ++k) out[j + k] = rest[k];
  }
}

}  // namespace torven
