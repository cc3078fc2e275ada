// Checked operands and results for the words a host performs.
#include "forth/ForthHostStack.h"

#include "forth/ForthEngineState.h"

namespace torven {

using namespace forth_engine;

// Reads and writes the engine's data stack, which grows downwards: sp is the index of the next
// free cell, the top is at sp + 1, and every cell has a tag beside it. The readers check depth
// before tag and leave sp alone, so a word can still fail with its operands in place. Once it has
// succeeded, it calls Drop and then pushes its results.
int ForthHostStack::Need(int cells) const {
  return ForthDepth(m_engine) < cells ? FORTH_HOST_UNDERFLOW : FORTH_OK;
}

int ForthHostStack::Int(int i, std::int32_t& value) const {
  if (int r = Need(i + 1)) return r;
  if (ForthTag(m_engine, i) != FORTH_TAG_INT) return FORTH_WRONG_TAG;
  value = ForthCell(m_engine, i);
  return FORTH_OK;
}

int ForthHostStack::Float(int i, double& value) const {
  if (int r = Need(i + 2)) return r;
  // Both halves must carry the float tag, or a pair straddling a float and its neighbour would be
  // read as a number.
  if (ForthTag(m_engine, i) != FORTH_TAG_FLOAT || ForthTag(m_engine, i + 1) != FORTH_TAG_FLOAT)
    return FORTH_WRONG_TAG;
  value = GetFloat(m_engine.dataCells, m_engine.sp + 1 + i);
  return FORTH_OK;
}

int ForthHostStack::Text(int i, std::string& text, std::size_t maxLength, int tooLong) const {
  std::int32_t n;
  if (int r = Int(i, n)) return r;
  if (int r = Need(i + 2)) return r;
  // The sign is tested before the cast, which would turn a negative count into a huge one.
  if (n < 0 || static_cast<std::size_t>(n) > maxLength) return tooLong;
  text.clear();
  // An empty text succeeds whatever the address cell holds.
  if (n == 0) return FORTH_OK;
  if (ForthTag(m_engine, i + 1) != FORTH_TAG_ADDRESS) return FORTH_ADDRESS_FAULT;
  const std::uint8_t* p = m_engine.memory.Data(
      static_cast<std::uint32_t>(ForthCell(m_engine, i + 1)), static_cast<std::uint32_t>(n));
  if (!p) return FORTH_ADDRESS_FAULT;
  text.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
  return FORTH_OK;
}

// Makes no depth check of its own: the caller has already proved the cells are there.
void ForthHostStack::Drop(int cells) { m_engine.sp += cells; }

int ForthHostStack::PushInt(std::int32_t value) {
  // With one free cell left sp is 0; after that push it is -1 and the stack is full.
  if (m_engine.sp < 0) return FORTH_DATA_OVERFLOW;
  m_engine.dataCells[m_engine.sp] = value;
  m_engine.dataTags[m_engine.sp--] = FORTH_TAG_INT;
  return FORTH_OK;
}

int ForthHostStack::PushAddress(std::uint32_t address) {
  if (m_engine.sp < 0) return FORTH_DATA_OVERFLOW;
  m_engine.dataCells[m_engine.sp] = static_cast<std::int32_t>(address);
  m_engine.dataTags[m_engine.sp--] = FORTH_TAG_ADDRESS;
  return FORTH_OK;
}

int ForthHostStack::PushText(const std::string& text) {
  // Room for both cells is settled first, so the pushes below cannot fail halfway, after a block
  // has been made.
  if (m_engine.sp < 1) return FORTH_DATA_OVERFLOW;
  // A text asked for again in one run (NAME in a loop) is the block given before while the
  // script left it as it was; a new one counts toward the engine's memory like every block.
  const auto known = m_engine.retiredTexts.find(text);
  if (known != m_engine.retiredTexts.end()) {
    const ForthStorage& given = m_engine.retired[known->second];
    // The bytes are compared again because the script can write into a block it was given.
    if (given.Size() == text.size() &&
        (text.empty() || std::memcmp(given.Data(), text.data(), text.size()) == 0)) {
      PushAddress(given.Address());
      return PushInt(static_cast<std::int32_t>(text.size()));
    }
  }
  if (m_engine.bytesHeld + text.size() + kBlockCost > FORTH_MEMORY_MAX) return FORTH_OUT_OF_MEMORY;
  ForthStorage block(m_engine, static_cast<std::uint32_t>(text.size()), ForthBlockKind::Data);
  if (!block && !text.empty()) return FORTH_OUT_OF_MEMORY;
  if (!text.empty()) std::memcpy(block.Data(), text.data(), text.size());
  // Taken before the move below hands the block over.
  const std::uint32_t address = block.Address();
  m_engine.retiredTexts[text] = m_engine.retired.size();
  ForthRetire(m_engine, std::move(block));
  PushAddress(address);
  return PushInt(static_cast<std::int32_t>(text.size()));
}

}  // namespace torven
