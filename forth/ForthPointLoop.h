// The loop that an expression program runs over a dataset's points: its code shape, written
// by the emitters below and read back by the recogniser, and its native run, block by block,
// with results identical to the plain steps.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "forth/FormulaSteps.h"

namespace torven {

class ForthCode;

// The shape of the loop:
//   prologue   SWAP 4 * SWAP 0 >R >R (loop start) >R >R
//   body       X: R@ SF@ | Y: R@ 4 + SF@ | float literal | F+ F- F* F/ F** FNEGATE | FSIN
//              FCOS FTAN FASIN FACOS FATAN FEXP FLN FLOG FSQRT FABS, leaving one float
//   epilogue   R> DUP 2SWAP ROT [4 +] SF! R@ + R> LOOP 2DROP
struct ForthPointLoop {
  std::vector<FormulaStep> steps;  // the body, as the formula evaluator runs it
  bool storeY = false;       // the result goes to Y (else X)
  bool readsY = false;
  int maxDepth = 0;          // floats on the stack at the body's deepest
  std::size_t loopStart = 0; // offset of the loop start (the second >R >R)
  std::size_t length = 0;    // bytes from the prologue through 2DROP
};

// ( addr k n -- ) into the loop over the points.
void EmitPointLoopHead(ForthCode& code);
// ( -- f ) the point's X or Y, widened.
void EmitPointLoad(ForthCode& code, bool y);
// ( f -- ) into the point's X or Y, then on to the next point; after the last one the loop's
// cells are dropped. Ends at 2DROP: the caller decides what follows.
void EmitPointLoopTail(ForthCode& code, bool storeY);

// Reads the loop that starts at code (plain, or placed with fused opcodes); false when the
// bytes are not of that shape.
bool ParseForthPointLoop(const std::uint8_t* code, std::size_t size, ForthPointLoop& loop);

// Runs the body over points first … n − 1 at base (stride bytes apart; X at +0, Y at +4),
// storing each result narrowed to a float, through the formula evaluator (FormulaSteps.h).
// The arithmetic and the functions give the plain steps' bits (VectorMath.h). Stops before a
// point whose division would fail,
// or when interrupt is set between blocks; returns the first point not done. progress, when
// given, is set to the share of the points done before each block; stored, when given, is
// called after each block is stored, with its first point and its count.
using PointsStored = std::function<void(const std::uint8_t* first, int count)>;
int RunForthPointLoop(const ForthPointLoop& loop, std::uint8_t* base, std::size_t stride,
                      int first, int n, const std::atomic<bool>& interrupt,
                      std::atomic<double>* progress = nullptr,
                      const PointsStored* stored = nullptr);

}  // namespace torven
