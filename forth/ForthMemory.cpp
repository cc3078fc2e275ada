// The engine's own 32-bit address space.
#include "forth/ForthMemory.h"

#include <algorithm>

namespace torven {

namespace {
constexpr std::uint32_t kFirst = 0x10000;  // no block starts near address 0
constexpr std::uint32_t kGap = 16;
constexpr std::uint64_t kEnd = std::uint64_t(1) << 32;
// Works in 64 bits so that rounding near the top reaches kEnd instead of wrapping to 0; 0x10024
// becomes 0x10030.
std::uint64_t AlignUp(std::uint64_t a) { return (a + 15) & ~std::uint64_t(15); }
}  // namespace

std::uint32_t ForthMemory::Map(std::uint8_t* data, std::uint32_t size, ForthBlockKind kind) {
  // Addresses go up as blocks come; when the top is reached, the first gap that fits.
  std::uint64_t need = std::uint64_t(size) + kGap;
  std::uint64_t base = AlignUp(m_next);
  if (base + need > kEnd) {
    base = kFirst;
    for (const auto& [start, b] : m_blocks) {
      // Blocks come in rising order of base; the space before this one fits only if the new
      // block's own trailing gap fits too.
      if (base + need <= start) break;
      base = AlignUp(std::uint64_t(start) + b->size + kGap);
    }
    if (base + need > kEnd) return 0;
  }
  auto block = std::make_unique<ForthBlock>();
  block->base = static_cast<std::uint32_t>(base);
  block->size = size;
  block->data = data;
  block->kind = kind;
  // The map owns the descriptor, not the bytes at data. The move empties block, hence base in the
  // return.
  m_blocks.emplace_hint(m_blocks.end(), block->base, std::move(block));
  // A range ending exactly at 2^32 would become 0 in 32 bits; kEnd - 1 aligns up to kEnd, which
  // sends the next call to the gap search.
  m_next = static_cast<std::uint32_t>(std::min<std::uint64_t>(base + need, kEnd - 1));
  return static_cast<std::uint32_t>(base);
}

void ForthMemory::Unmap(std::uint32_t base) {
  auto it = m_blocks.find(base);
  if (it == m_blocks.end()) return;
  ++m_unmaps;
  if (m_lastData.base == base) m_lastData = Recent();
  if (m_otherData.base == base) m_otherData = Recent();
  // Only the slots of the block's own stretches can hold it (one past its end included).
  const ForthBlock* block = it->second.get();
  // A base is a multiple of 16 and may fall mid-stretch: 16 bytes at 0x10010 reach 0x10020, two
  // stretches, and (16 >> 5) + 2 is 2.
  const std::uint64_t stretches = (std::uint64_t(block->size) >> kSlotShift) + 2;
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(stretches, kSlots); ++i) {
    const std::uint32_t slot = (Slot(base) + static_cast<std::uint32_t>(i)) & (kSlots - 1);
    // Stretches 32 KiB apart share a slot, so another block found here stays.
    if (m_data[slot].base == base) m_data[slot] = Recent();
    if (m_code[slot].block == block) m_code[slot] = CodeSlot();
  }
  m_blocks.erase(it);
}

const ForthBlock* ForthMemory::Find(std::uint32_t address) const {
  // Steps back from the first base above address; that block may end before address, so the
  // callers check its bounds.
  auto it = m_blocks.upper_bound(address);
  if (it == m_blocks.begin()) return nullptr;
  return (--it)->second.get();
}

std::uint8_t* ForthMemory::FindData(std::uint32_t address, std::uint32_t length) {
  const ForthBlock* b = Find(address);
  if (!b || b->kind != ForthBlockKind::Data || !b->Holds(address, length)) return nullptr;
  m_otherData = m_lastData;
  m_lastData = Recent{b->base, b->size, b->data};
  m_data[Slot(address)] = m_lastData;
  return b->data + (address - b->base);
}

const ForthBlock* ForthMemory::FindCode(std::uint32_t address) {
  const ForthBlock* b = Find(address);
  // Find gives a base at or below address, so the subtraction cannot wrap.
  if (!b || b->kind != ForthBlockKind::Code || address - b->base > b->size) return nullptr;
  m_code[Slot(address)] = CodeSlot{b->base, b->size, b->data, b};
  return b;
}

}  // namespace torven
