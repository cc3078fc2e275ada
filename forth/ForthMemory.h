// The engine's own 32-bit address space: every block the engine lets a script touch gets
// an address range, and every access through a cell is translated and checked here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace torven {

enum class ForthBlockKind : std::uint8_t {
  Data,  // stacks, variables, constants, ALLOT blocks, string literals, a lent dataset
  Code,  // compiled code: reachable by calls, returns, loops and branches only
};

struct ForthBlock {
  std::uint32_t base = 0;
  std::uint32_t size = 0;
  std::uint8_t* data = nullptr;
  ForthBlockKind kind = ForthBlockKind::Data;
  bool Holds(std::uint32_t address, std::uint32_t length) const {
    return address - base <= size && length <= size - (address - base);
  }
};

class ForthMemory {
 public:
  // Gives size bytes at data an address range; 0 when no range is free. The range is
  // followed by a gap, so that an address one past a block never names the next one.
  std::uint32_t Map(std::uint8_t* data, std::uint32_t size, ForthBlockKind kind);
  void Unmap(std::uint32_t base);
  // How many blocks have been unmapped: what was learnt of code at an address holds while
  // this stays the same.
  std::uint64_t Unmaps() const { return m_unmaps; }

  // The length bytes at address when they lie inside one data block, else null.
  std::uint8_t* Data(std::uint32_t address, std::uint32_t length) {
    if (std::uint8_t* p = m_data[Slot(address)].At(address, length)) return p;
    if (std::uint8_t* p = m_lastData.At(address, length)) return Remember(m_lastData, address, p);
    if (std::uint8_t* p = m_otherData.At(address, length)) {
      std::swap(m_lastData, m_otherData);
      return Remember(m_lastData, address, p);
    }
    return FindData(address, length);
  }
  // The code block that holds address (one past its end counts), else null.
  const ForthBlock* Code(std::uint32_t address) {
    const ForthBlock* block = nullptr;
    return CodeAt(address, block) ? block : nullptr;
  }
  // The byte at address in the code block that holds it (one past its end counts), and that
  // block in block; null when no code block holds it. A hit reads one slot, whose fields
  // come in one cache line.
  const std::uint8_t* CodeAt(std::uint32_t address, const ForthBlock*& block) {
    const CodeSlot& s = m_code[Slot(address)];
    if (address - s.base <= s.size && s.block) {
      block = s.block;
      return s.data + (address - s.base);
    }
    const ForthBlock* b = FindCode(address);
    if (!b) return nullptr;
    block = b;
    return b->data + (address - b->base);
  }

 private:
  std::uint64_t m_unmaps = 0;
  std::uint8_t* FindData(std::uint32_t address, std::uint32_t length);
  const ForthBlock* FindCode(std::uint32_t address);
  const ForthBlock* Find(std::uint32_t address) const;

  // By base: mapping, unmapping and finding take logarithmic time, so that a million
  // blocks come and go without a quadratic teardown.
  std::map<std::uint32_t, std::unique_ptr<ForthBlock>> m_blocks;
  // Blocks found before, by the 32-byte stretch of address space an access fell in: a hit
  // costs one subtraction and one comparison. Blocks start 16 bytes apart at least and are
  // followed by a gap of 16, so two small blocks (variables) never share a stretch; the
  // stretches of a large block each keep it once reached. Unmapping clears the slots of
  // the block's own stretches.
  static constexpr std::uint32_t kSlotShift = 5;
  static constexpr std::uint32_t kSlots = 1024;
  static std::uint32_t Slot(std::uint32_t address) { return (address >> kSlotShift) & (kSlots - 1); }
  struct Recent {
    std::uint32_t base = 0;
    std::uint32_t size = 0;  // 0 and base 0: none (no block is mapped at address 0)
    std::uint8_t* data = nullptr;
    std::uint8_t* At(std::uint32_t address, std::uint32_t length) const {
      std::uint32_t offset = address - base;
      if (std::uint64_t(offset) + length > size) return nullptr;
      return data + offset;
    }
  };
  std::uint8_t* Remember(const Recent& block, std::uint32_t address, std::uint8_t* p) {
    m_data[Slot(address)] = block;
    return p;
  }
  Recent m_data[kSlots];
  struct CodeSlot {
    std::uint32_t base = 0;
    std::uint32_t size = 0;
    const std::uint8_t* data = nullptr;
    const ForthBlock* block = nullptr;  // null: none
  };
  CodeSlot m_code[kSlots];
  // The data blocks of the last two accesses that missed their slot: a walk over a large
  // block reaches a new stretch every 32 bytes, and finds its block here.
  Recent m_lastData;
  Recent m_otherData;
  std::uint32_t m_next = 0x10000;
};

}  // namespace torven
