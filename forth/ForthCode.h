// A growable buffer of byte code, and the opcode enum made from the opcode list.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace torven {

enum ForthOpcode : std::uint8_t {
#define FORTH_OP(name, id, value, operand, where) OP_##id = value,
#define FORTH_ALIAS(name, id)
#define FORTH_FUSE(id, value, ...) OP_##id = value,
#include "forth/Opcodes.def"
#undef FORTH_OP
#undef FORTH_ALIAS
#undef FORTH_FUSE
};

// Bytes of inline operand after each opcode (0 for most).
int ForthOperandSize(std::uint8_t opcode);

// Replaces the opcode byte of each literal-then-word pair in code by its fused opcode; done
// on the copy that runs, never on what the compilers emit.
void ForthFuse(std::uint8_t* code, std::size_t size);
// The plain opcode that a fused one stands for (the first of its run); others unchanged.
std::uint8_t ForthUnfuse(std::uint8_t opcode);

// Where the code from offset on was compiled from: a line of a source (an index into the
// engine's source names).
struct ForthSourceMark {
  std::uint32_t offset = 0;
  std::uint32_t line = 0;
  std::uint32_t source = 0;
};

class ForthCode {
 public:
  void Emit(std::uint8_t byte) { m_bytes.push_back(byte); }
  void Emit32(std::int32_t value) { EmitRaw(&value, 4); }
  void EmitDouble(double value) { EmitRaw(&value, 8); }
  void EmitRaw(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), p, p + n);
  }
  // Operands are little-endian, as the machine reads them.
  void Patch32(std::size_t position, std::int32_t value) {
    std::memcpy(m_bytes.data() + position, &value, 4);
  }
  void Unemit() { m_bytes.pop_back(); }
  // The code emitted from now on comes from this line.
  void MarkLine(std::uint32_t source, std::uint32_t line) {
    const auto offset = static_cast<std::uint32_t>(m_bytes.size());
    if (!m_marks.empty() && m_marks.back().offset == offset) m_marks.pop_back();
    m_marks.push_back({offset, line, source});
  }
  const std::vector<ForthSourceMark>& Marks() const { return m_marks; }
  // Empties the buffer; what comes next still comes from the line being compiled.
  void Clear() {
    m_bytes.clear();
    if (m_marks.size() > 1) m_marks.erase(m_marks.begin(), m_marks.end() - 1);
    if (!m_marks.empty()) m_marks.back().offset = 0;
  }
  bool Empty() const { return m_bytes.empty(); }
  std::size_t Size() const { return m_bytes.size(); }
  const std::uint8_t* Data() const { return m_bytes.data(); }
  const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
  std::vector<ForthSourceMark> m_marks;
};

}  // namespace torven
