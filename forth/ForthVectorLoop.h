// A counted loop whose body is straight work on its index and on memory run as vectors: when
// DO starts such a loop, its body (and the words it calls) is read once with the values the
// stack and memory hold, every pass's integers and addresses as the index times a step plus
// a start, other integers and floats as a graph of reads, literals and words, and the passes
// then run block by block over rows, with the plain steps' results to the bit. A value on the
// stack that each pass replaces by one step of it (a sum, a count) runs beside them. A loop
// that branches, prints, leaves, changes the stack otherwise from pass to pass, or reads what
// another pass writes is left to the plain steps; so is the rest of a loop that an interrupt
// or a division by zero stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "forth/ForthMemory.h"

namespace torven {

class ForthEngine;

// Fewer passes than this are left to the plain steps: reading the body costs about as much.
constexpr std::uint32_t FORTH_VECTOR_LOOP_PASSES = 64;

struct ForthVectorLoopRun {
  bool ran = false;       // false: the plain steps run the whole loop
  std::uint32_t done = 0;  // passes done: all of them, or the first one the plain steps take
  const std::uint8_t* after = nullptr;  // the step after the loop's LOOP
};

// What an engine keeps between loops: the loops found not to run as vectors (until code is
// unmapped) and the rows the runs work in.
class ForthVectorLoops {
 public:
  ForthVectorLoops();
  ~ForthVectorLoops();
  ForthVectorLoops(const ForthVectorLoops&) = delete;
  ForthVectorLoops& operator=(const ForthVectorLoops&) = delete;

  // At DO, with its operands taken: body is the loop's first step in block, the stacks as
  // sp and rsp index them (the loop's frame not pushed yet). Runs the passes index … limit
  // − 1 as vectors when it can.
  ForthVectorLoopRun Run(ForthEngine& e, const ForthBlock* block, const std::uint8_t* body,
                         std::ptrdiff_t sp, std::ptrdiff_t rsp, std::int32_t index,
                         std::uint8_t indexTag, std::int32_t limit, std::uint8_t limitTag);

  // Passes run as vectors so far: what tests look at to see which way a loop ran.
  std::uint64_t Passes() const { return m_passes; }

  struct State;  // the file's own

 private:
  std::unique_ptr<State> m_state;
  std::uint64_t m_passes = 0;
};

}  // namespace torven
