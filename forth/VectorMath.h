// The functions a formula may call (sin … sqrt abs), over arrays of doubles at once: what the
// native point loop runs them with. SLEEF's vector functions (within 1.0 ulp; sqrt correctly
// rounded, abs exact), four doubles a call where the processor has AVX2 and FMA, else two.
#pragma once

#include <cstdint>

namespace torven {

// Whether opcode is one of the formula functions (OP_FSIN … OP_FLOG, OP_FSQRT, OP_FABS).
bool IsVectorFunction(std::uint8_t opcode);

// out[j] = f(in[j]) for j < count (in and out may be the same array); f as the plain core's
// routine for opcode computes it, to within SLEEF's bound.
void ApplyVectorFunction(std::uint8_t opcode, const double* in, double* out, int count);

// The functions, in the order both files list them.
enum class VectorFunction { Sin, Cos, Tan, Asin, Acos, Atan, Exp, Ln, Log10, Sqrt, Abs };

// The same with four doubles a call, in a file built for AVX2 and FMA (and holding nothing
// else): only for processors that have both.
void ApplyVectorFunctionAvx2(VectorFunction function, const double* in, double* out, int count);

}  // namespace torven
