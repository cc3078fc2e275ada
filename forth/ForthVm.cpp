// The Forth virtual machine's storage and dictionary, and running placed code: blocks with
// addresses, words found by name, and the loop between the core and the host words.
#include "forth/ForthVm.h"

#include <new>
#include <unordered_map>

#include "forth/ForthEngineState.h"

namespace torven {

using namespace forth_engine;

ForthStorage ForthPlaceCode(ForthEngine& engine, const std::uint8_t* code, std::size_t size) {
  ForthStorage block(engine, static_cast<std::uint32_t>(size), ForthBlockKind::Code);
  if (block) {
    std::memcpy(block.Data(), code, size);
    ForthFuse(block.Data(), size);
  }
  return block;
}

ForthStorage::ForthStorage(ForthEngine& engine, std::uint32_t size, ForthBlockKind kind)
    : m_engine(&engine), m_size(size), m_kind(kind) {
  std::uint32_t padding = kind == ForthBlockKind::Code ? kCodePadding : 0;
  m_data.reset(new (std::nothrow) std::uint8_t[std::size_t(size) + padding]());
  if (!m_data) return;
  engine.bytesHeld += m_size + kBlockCost;
  if (padding) std::memset(m_data.get() + size, kNoOpcode, padding);
  m_address = engine.memory.Map(m_data.get(), size, kind);
}

void ForthStorage::Release() {
  if (m_address) m_engine->memory.Unmap(m_address);
  if (m_data) m_engine->bytesHeld -= m_size + kBlockCost;
  m_data.reset();
  m_address = 0;
  m_size = 0;
}

ForthStorage::~ForthStorage() { Release(); }

ForthStorage::ForthStorage(ForthStorage&& other) noexcept
    : m_engine(other.m_engine),
      m_data(std::move(other.m_data)),
      m_size(other.m_size),
      m_address(other.m_address),
      m_kind(other.m_kind) {
  other.m_address = 0;
  other.m_size = 0;
}

ForthStorage& ForthStorage::operator=(ForthStorage&& other) noexcept {
  if (this != &other) {
    Release();
    m_engine = other.m_engine;
    m_data = std::move(other.m_data);
    m_size = other.m_size;
    m_address = other.m_address;
    m_kind = other.m_kind;
    other.m_address = 0;
    other.m_size = 0;
  }
  return *this;
}

ForthEngine::ForthEngine() {
  dataBase = memory.Map(reinterpret_cast<std::uint8_t*>(dataCells), sizeof dataCells,
                        ForthBlockKind::Data);
  returnBase = memory.Map(reinterpret_cast<std::uint8_t*>(returnCells), sizeof returnCells,
                          ForthBlockKind::Data);
  for (const BuiltIn& b : kBuiltIns)
    if (b.name) ForthAddWord(*this, ForthWord{b.name, b.opcode, ForthStorage()});
}

ForthEngine::~ForthEngine() {
  // Blocks unmap themselves from the memory map: they go while it is still here.
  compiler.pendingWord = ForthWord();
  while (!dictionary.empty()) ForthRemoveNewest(*this);
  retired.clear();
  kept.clear();
}

void ForthAddWord(ForthEngine& engine, ForthWord word) {
  engine.wordIndex[word.name].push_back(engine.dictionary.size());
  engine.dictionary.push_back(std::move(word));
}

ForthWord* ForthFindWord(ForthEngine& engine, std::string_view name) {
  auto it = engine.wordIndex.find(std::string(name));
  if (it == engine.wordIndex.end() || it->second.empty()) return nullptr;
  return &engine.dictionary[it->second.back()];
}

void ForthRemoveNewest(ForthEngine& engine) {
  auto& dictionary = engine.dictionary;
  if (dictionary.empty()) return;
  auto it = engine.wordIndex.find(dictionary.back().name);
  if (it != engine.wordIndex.end()) {
    it->second.pop_back();
    if (it->second.empty()) engine.wordIndex.erase(it);
  }
  dictionary.pop_back();
}

int ForthRun(ForthEngine& e, const ForthCode& code, std::ostream& out) {
  if (code.Empty()) return FORTH_OK;
  e.rsp = RS0;
  ForthStorage run = ForthPlaceCode(e, code.Data(), code.Size());
  if (!run) return FORTH_OUT_OF_MEMORY;
  ++e.runDepth;
  const ForthBlock* block = e.memory.Code(run.Address());
  int r = block ? Core(e, block, block->data) : FORTH_JUMP_OUT_OF_CODE;
  while (r == kHostCall) {
    std::uint8_t opcode = *e.ip;
    r = Host(e, opcode, out);
    if (r != FORTH_OK || opcode == OP_ABORT) break;
    r = Core(e, e.block, e.ip + 1);
  }
  if (--e.runDepth == 0) e.retired.clear();  // what FORGET removed has had its last use
  if (r == FORTH_HOST_UNDERFLOW) Write(out, "\nStack underflow. ");
  return r;
}

void ForthDumpStack(ForthEngine& e, std::ostream& out) {
  if (e.sp == DS0) {
    Write(out, "<empty>\n");
    return;
  }
  for (int i = e.sp + 1; i <= DS0; ++i) {
    Write(out, e.dataTags[i] == FORTH_TAG_ADDRESS ? "\n\taddr\t" : "\n\t\t");
    WriteInt(out, e.dataCells[i]);
  }
  Write(out, "\n");
}

std::uint32_t ForthKeep(ForthEngine& engine, ForthStorage storage) {
  std::uint32_t address = storage.Address();
  engine.kept.push_back(std::move(storage));
  return address;
}

void ForthRetire(ForthEngine& engine, ForthStorage storage) {
  engine.retired.push_back(std::move(storage));
}

int ForthDepth(const ForthEngine& e) { return DS0 - e.sp; }
std::int32_t ForthCell(const ForthEngine& e, int i) { return e.dataCells[e.sp + 1 + i]; }
std::uint8_t ForthTag(const ForthEngine& e, int i) { return e.dataTags[e.sp + 1 + i]; }

}  // namespace torven
