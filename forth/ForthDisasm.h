// A listing of byte code, one instruction a line, shared by tests and tracing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace torven {

// "0 INTLIT 5\n5 CALL 0x10020\n10 DUP\n..." — position, opcode name, operand.
std::string ForthDisassemble(const std::uint8_t* code, std::size_t size);

}  // namespace torven
