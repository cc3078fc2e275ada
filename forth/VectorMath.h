// The functions a formula may call (sin … sqrt abs), over arrays of doubles at once and over
// one double, with the same bits either way: the core's float words and the native loops
// both compute them here. SLEEF's vector functions (within 1.0 ulp; sqrt correctly rounded,
// abs exact), four doubles a call where the processor has AVX2 and FMA, else two.
#pragma once

#include <cstdint>

namespace torven {

// Whether opcode is one of the formula functions (OP_FSIN … OP_FLOG, OP_FSQRT, OP_FABS).
bool IsVectorFunction(std::uint8_t opcode);

// out[j] = f(in[j]) for j < count (in and out may be the same array), each exactly as
// ScalarFunction gives it.
void ApplyVectorFunction(std::uint8_t opcode, const double* in, double* out, int count);

// f(x) for one x: the first lane of SLEEF's vector function given x in every lane. SLEEF's
// sin, cos and tan reduce their arguments the way the largest lane needs, so a lane's bits
// can depend on its neighbours; the vector runs keep to groups whose lanes all fall in one
// range of the reduction (below 15, below 1e14, the rest) and take the others lane by lane.
double ScalarFunction(std::uint8_t opcode, double x);

// The functions, in the order both files list them.
enum class VectorFunction { Sin, Cos, Tan, Asin, Acos, Atan, Exp, Ln, Log10, Sqrt, Abs };

// Which range of the trig functions' reduction x falls in (NaN and infinities in the last).
inline int TrigReduction(double x) {
  const double a = x < 0 ? -x : x;
  return a < 15.0 ? 0 : a < 1e14 ? 1 : 2;
}

// The same with four doubles a call, in a file built for AVX2 and FMA (and holding nothing
// else): only for processors that have both.
void ApplyVectorFunctionAvx2(VectorFunction function, const double* in, double* out, int count);
double ScalarFunctionAvx2(VectorFunction function, double x);

}  // namespace torven
