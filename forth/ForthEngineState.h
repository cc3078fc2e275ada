// The engine's state and the helpers its parts share (the core loop, the host words,
// storage and running): for the files of forth/ only.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "forth/ForthVm.h"

namespace torven {

namespace forth_engine {

constexpr int DS0 = FORTH_DATA_CELLS - 1;  // index of the highest data cell
constexpr int RS0 = FORTH_RETURN_CELLS - 1;
constexpr std::uint32_t kCodePadding = 16;
constexpr std::uint8_t kNoOpcode = 255;  // fills the tail of code blocks: no routine, no host

// The core loop's stop for a word the host performs: no result code, the run goes on after
// the host has done it.
constexpr int kHostCall = -1;

struct BuiltIn {
  const char* name;
  std::uint8_t opcode;
};

inline constexpr BuiltIn kBuiltIns[] = {
#define FORTH_OP(name, id, value, operand, where) {name, value},
#define FORTH_ALIAS(name, id) {name, OP_##id},
#define FORTH_FUSE(id, value, ...)
#include "forth/Opcodes.def"
#undef FORTH_OP
#undef FORTH_ALIAS
#undef FORTH_FUSE
};

constexpr int CountNamed() {
  int n = 0;
  for (const BuiltIn& b : kBuiltIns) n += b.name != nullptr;
  return n;
}
static_assert(CountNamed() == 120, "the dictionary holds 120 built-in words");


inline double GetFloat(const std::int32_t* cells, int index) {
  double d;
  std::memcpy(&d, &cells[index], 8);
  return d;
}

inline void PutFloat(std::int32_t* cells, std::uint8_t* tags, int index, double d) {
  std::memcpy(&cells[index], &d, 8);
  tags[index] = tags[index + 1] = FORTH_TAG_FLOAT;
}

inline std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Nearest integer, ties to even; a value outside the integer range, or NaN, gives the
// integer minimum, as the processor's own conversion does.
inline std::int32_t FloatToInt(double d) {
  double r = std::nearbyint(d);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT_MIN;
  return static_cast<std::int32_t>(r);
}

// What a block's keeping costs besides its bytes (allocation, address map, bookkeeping),
// counted against the cap so that many small blocks reach it too.
inline constexpr std::size_t kBlockCost = 192;

void Write(std::ostream& out, std::string_view text);
void WriteInt(std::ostream& out, std::int32_t v);

// The core loop: runs from ip in block until a routine ends the run; leaves the stop
// position in e.ip (on the opcode that stopped it). kHostCall when a host word stopped it.
int Core(ForthEngine& e, const ForthBlock* block, const std::uint8_t* ip);
// A host-performed word; takes its operands only when it succeeds.
int Host(ForthEngine& e, std::uint8_t opcode, std::ostream& out);

}  // namespace forth_engine

}  // namespace torven
