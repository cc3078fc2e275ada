// The engine's own 32-bit address space: every block the engine lets a script touch gets
// an address range, and every access through a cell is translated and checked here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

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

  // The length bytes at address when they lie inside one data block, else null.
  std::uint8_t* Data(std::uint32_t address, std::uint32_t length) {
    if (m_lastData && m_lastData->Holds(address, length))
      return m_lastData->data + (address - m_lastData->base);
    return FindData(address, length);
  }
  // The code block that holds address (one past its end counts), else null.
  const ForthBlock* Code(std::uint32_t address) {
    if (m_lastCode && address - m_lastCode->base <= m_lastCode->size) return m_lastCode;
    return FindCode(address);
  }

 private:
  std::uint8_t* FindData(std::uint32_t address, std::uint32_t length);
  const ForthBlock* FindCode(std::uint32_t address);
  const ForthBlock* Find(std::uint32_t address) const;

  // By base: mapping, unmapping and finding take logarithmic time, so that a million
  // blocks come and go without a quadratic teardown.
  std::map<std::uint32_t, std::unique_ptr<ForthBlock>> m_blocks;
  const ForthBlock* m_lastData = nullptr;
  const ForthBlock* m_lastCode = nullptr;
  std::uint32_t m_next = 0x10000;
};

}  // namespace torven
