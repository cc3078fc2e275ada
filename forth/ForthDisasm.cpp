// A listing of byte code, one instruction a line, shared by tests and tracing.
#include "forth/ForthDisasm.h"

#include <cstdio>
#include <cstring>

#include "forth/ForthCode.h"

namespace torven {

namespace {
// Turns byte code into text by walking it from offset 0. Names are the ids expanded from
// Opcodes.def, and ForthOperandSize decides both how the bytes after an opcode are printed and how
// far the walk moves on. Fused code lists too, since ForthFuse replaces only the first opcode of a
// run and the later steps still stand behind it.
const char* OpcodeName(std::uint8_t opcode) {
  switch (opcode) {
#define FORTH_OP(name, id, value, operand, where) \
  case value:                                     \
    return #id;
#define FORTH_ALIAS(name, id)
#define FORTH_FUSE(id, value, ...) \
  case value:                      \
    return #id;
#include "forth/Opcodes.def"
#undef FORTH_OP
#undef FORTH_ALIAS
#undef FORTH_FUSE
  }
  return nullptr;
}
}  // namespace

std::string ForthDisassemble(const std::uint8_t* code, std::size_t size) {
  std::string out;
  char line[96];
  for (std::size_t i = 0; i < size;) {
    std::uint8_t op = code[i];
    const char* name = OpcodeName(op);
    int operand = ForthOperandSize(op);
    if (!name) {
      // An opcode without a name has operand size 0, so the walk goes on at the very next byte.
      std::snprintf(line, sizeof line, "%zu ?%u\n", i, op);
    } else if (i + 1 + operand > size) {
      std::snprintf(line, sizeof line, "%zu %s (cut)\n", i, name);
      // Shortened to the bytes left, so that i lands exactly on size: with size 3, a four-byte
      // operand after the opcode at 0 becomes 2.
      operand = static_cast<int>(size - i - 1);
    } else if (operand == 8) {
      double d;
      std::memcpy(&d, code + i + 1, 8);
      std::snprintf(line, sizeof line, "%zu %s %.17g\n", i, name, d);
    } else if (operand == 4) {
      std::int32_t v;
      std::memcpy(&v, code + i + 1, 4);
      if (op == OP_CALL || op == OP_ADDRLIT || (op >= OP_LIT_FETCH && op <= OP_LIT_PLUSSTORE))
        std::snprintf(line, sizeof line, "%zu %s 0x%x\n", i, name, static_cast<unsigned>(v));
      else
        std::snprintf(line, sizeof line, "%zu %s %d\n", i, name, v);
    } else if (operand == 2) {
      // Low byte first: 0x34 0x12 prints as 4660.
      std::snprintf(line, sizeof line, "%zu %s %u\n", i, name,
                    static_cast<unsigned>(code[i + 1] | code[i + 2] << 8));
    } else {
      std::snprintf(line, sizeof line, "%zu %s\n", i, name);
    }
    out += line;
    i += 1 + operand;
  }
  return out;
}

}  // namespace torven
