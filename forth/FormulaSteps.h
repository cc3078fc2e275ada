// The steps of a formula over points (loads of X, Y and parameters, literals, arithmetic and
// the formula functions) and their one evaluator, which the native point loop runs over blocks
// of a dataset's points and the fit model over single x values.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "forth/ForthCode.h"
#include "forth/VectorMath.h"

namespace torven {

struct FormulaStep {
  enum Kind : std::uint8_t {
    LOAD_X, LOAD_Y, PARAMETER, LITERAL, ADD, SUBTRACT, MULTIPLY, DIVIDE, POWER, NEGATE, FUNCTION
  };
  Kind kind = LITERAL;
  double literal = 0;
  std::uint8_t function = 0;  // the opcode of a FUNCTION (OP_FSIN …)
  int parameter = 0;          // which parameter a PARAMETER loads
};

// One value of the formula for every point evaluated: a vector, or one number for all (a
// literal, a parameter, or what they make). A narrow vector holds floats widened, whose
// squares are exact.
struct FormulaValue {
  bool scalar = false;
  bool narrow = false;
  double value = 0;
  double* v = nullptr;
};

// x squared as pow gives it: the product, when it is exact (at most 26 significant bits and
// far from overflow and underflow), since pow returns an exactly representable result
// exactly; pow itself otherwise.
inline double FormulaPower(double f, double g) {
  if (g == 2.0) {
    std::uint64_t bits;
    std::memcpy(&bits, &f, 8);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if ((bits & ((std::uint64_t(1) << 27) - 1)) == 0 && exponent > 1023 - 400 &&
        exponent < 1023 + 400)
      return f * f;
  }
  return std::pow(f, g);
}

// A function of one value: the C library's with library (a fit's differences of nearby values
// want its half-ulp results), else as the core computes it (VectorMath.h).
inline double FormulaScalarFunction(std::uint8_t opcode, double f, bool library) {
  if (!library) {
    if (opcode == OP_FSQRT) return std::sqrt(f);
    if (opcode == OP_FABS) return std::fabs(f);
    return ScalarFunction(opcode, f);
  }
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

// What the evaluator reads: X (and Y) of count points as doubles, narrow when they are floats
// widened, and the parameters. With libraryFunctions every function is the C library's (a fit's
// differences of nearby values want its half-ulp results); else every function gives the
// core's bits (VectorMath.h).
struct FormulaInputs {
  const double* x = nullptr;
  const double* y = nullptr;
  bool narrow = false;
  const double* parameters = nullptr;
  bool libraryFunctions = false;
};

template <class F>
[[gnu::always_inline]] inline FormulaValue FormulaBinary(const FormulaValue& a,
                                                         const FormulaValue& b, double* out,
                                                         int count, F f) {
  if (a.scalar && b.scalar) return FormulaValue{true, false, f(a.value, b.value), nullptr};
  if (a.scalar) {
    for (int j = 0; j < count; ++j) out[j] = f(a.value, b.v[j]);
  } else if (b.scalar) {
    for (int j = 0; j < count; ++j) out[j] = f(a.v[j], b.value);
  } else {
    for (int j = 0; j < count; ++j) out[j] = f(a.v[j], b.v[j]);
  }
  return FormulaValue{false, false, 0, out};
}

// Evaluates steps (n of them, a well-formed formula leaving one value) for count points. rows
// holds a row of rowLength (>= count) doubles for each stack level the steps reach, stack a
// value for each. The arithmetic is IEEE double, in the order the steps give; the functions
// give the core's bits (VectorMath.h) unless the inputs ask for the C library's. With
// kStopAtZero a division by 0 ends the points there: count becomes the points
// before the first point whose divisor is 0, which the caller leaves to the plain steps;
// without it the division gives IEEE's infinity or NaN. Inlined into each caller, so that
// each is built for its own instruction set.
template <bool kStopAtZero>
[[gnu::always_inline]] inline FormulaValue EvaluateFormulaSteps(
    const FormulaStep* steps, std::size_t n, const FormulaInputs& in, int& count, double* rows,
    std::size_t rowLength, FormulaValue* stack) {
  std::size_t depth = 0;
  auto row = [&](std::size_t level) { return rows + level * rowLength; };
  for (std::size_t i = 0; i < n; ++i) {
    const FormulaStep& step = steps[i];
    switch (step.kind) {
      case FormulaStep::LOAD_X:
      case FormulaStep::LOAD_Y:
        // Each level has its own row, so that a result can replace its left operand in place;
        // a load only points at its input.
        stack[depth++] = FormulaValue{false, in.narrow, 0,
                                      const_cast<double*>(step.kind == FormulaStep::LOAD_X ? in.x : in.y)};
        break;
      case FormulaStep::PARAMETER:
        stack[depth++] = FormulaValue{true, false, in.parameters[step.parameter], nullptr};
        break;
      case FormulaStep::LITERAL:
        stack[depth++] = FormulaValue{true, false, step.literal, nullptr};
        break;
      case FormulaStep::NEGATE: {
        FormulaValue& a = stack[depth - 1];
        if (a.scalar) {
          a.value = -a.value;
        } else {
          double* to = row(depth - 1);
          for (int j = 0; j < count; ++j) to[j] = -a.v[j];
          a = FormulaValue{false, a.narrow, 0, to};  // a sign keeps the square exact
        }
        break;
      }
      case FormulaStep::FUNCTION: {
        FormulaValue& a = stack[depth - 1];
        if (a.scalar) {
          a.value = FormulaScalarFunction(step.function, a.value, in.libraryFunctions);
        } else {
          double* to = row(depth - 1);
          // abs and sqrt are single instructions, in the caller's own vector width (sqrt
          // rounds correctly, as the C library's); the others are SLEEF's.
          if (in.libraryFunctions) {
            for (int j = 0; j < count; ++j) to[j] = FormulaScalarFunction(step.function, a.v[j], true);
          } else if (step.function == OP_FABS) {
            for (int j = 0; j < count; ++j) to[j] = std::fabs(a.v[j]);
          } else if (step.function == OP_FSQRT) {
            for (int j = 0; j < count; ++j) to[j] = std::sqrt(a.v[j]);
          } else {
            ApplyVectorFunction(step.function, a.v, to, count);
          }
          a = FormulaValue{false, false, 0, to};
        }
        break;
      }
      default: {
        const FormulaValue b = stack[--depth];
        FormulaValue& a = stack[depth - 1];
        double* out = row(depth - 1);
        switch (step.kind) {
          case FormulaStep::ADD:
            a = FormulaBinary(a, b, out, count, [](double x, double y) { return x + y; });
            break;
          case FormulaStep::SUBTRACT:
            a = FormulaBinary(a, b, out, count, [](double x, double y) { return x - y; });
            break;
          case FormulaStep::MULTIPLY:
            a = FormulaBinary(a, b, out, count, [](double x, double y) { return x * y; });
            break;
          case FormulaStep::POWER:
            if (!a.scalar && a.narrow && b.scalar && b.value == 2.0) {
              // A widened float has at most 24 significant bits: its square is exact.
              for (int j = 0; j < count; ++j) out[j] = a.v[j] * a.v[j];
              a = FormulaValue{false, false, 0, out};
            } else {
              a = FormulaBinary(a, b, out, count, FormulaPower);
            }
            break;
          case FormulaStep::DIVIDE: {
            if constexpr (!kStopAtZero) {
              a = FormulaBinary(a, b, out, count, [](double x, double y) { return x / y; });
              break;
            }
            const int zero = b.scalar ? (b.value == 0.0 ? 0 : count)
                                      : static_cast<int>(std::find(b.v, b.v + count, 0.0) - b.v);
            count = zero;
            a = FormulaBinary(a, b, out, count, [](double x, double y) { return x / y; });
            break;
          }
          default:
            break;
        }
        break;
      }
    }
  }
  return stack[0];
}

}  // namespace torven
