// The Forth virtual machine's storage and dictionary, and running placed code: blocks with
// addresses, words found by name, and the loop between the core and the host words.
#include "forth/ForthVm.h"

#include <new>
#include <unordered_map>

#include "forth/ForthEngineState.h"

std::vector<ForthWord> g_dictionary;
std::atomic<bool> g_forthInterrupt{false};

namespace forth_engine {
std::unordered_map<std::string, std::vector<std::size_t>> g_wordIndex;
std::size_t g_bytesHeld = 0;
}  // namespace forth_engine

using namespace forth_engine;

ForthStorage ForthPlaceCode(const std::uint8_t* code, std::size_t size) {
  ForthStorage block(static_cast<std::uint32_t>(size), ForthBlockKind::Code);
  if (block) {
    std::memcpy(block.Data(), code, size);
    ForthFuse(block.Data(), size);
  }
  return block;
}

ForthStorage::ForthStorage(std::uint32_t size, ForthBlockKind kind) : m_size(size), m_kind(kind) {
  std::uint32_t padding = kind == ForthBlockKind::Code ? kCodePadding : 0;
  m_data.reset(new (std::nothrow) std::uint8_t[std::size_t(size) + padding]());
  if (!m_data) return;
  g_bytesHeld += m_size + kBlockCost;
  if (padding) std::memset(m_data.get() + size, kNoOpcode, padding);
  m_address = E().memory.Map(m_data.get(), size, kind);
}

ForthStorage::~ForthStorage() {
  if (m_address) E().memory.Unmap(m_address);
  if (m_data) g_bytesHeld -= m_size + kBlockCost;
}

ForthStorage::ForthStorage(ForthStorage&& other) noexcept
    : m_data(std::move(other.m_data)),
      m_size(other.m_size),
      m_address(other.m_address),
      m_kind(other.m_kind) {
  other.m_address = 0;
  other.m_size = 0;
}

ForthStorage& ForthStorage::operator=(ForthStorage&& other) noexcept {
  if (this != &other) {
    if (m_address) E().memory.Unmap(m_address);
    if (m_data) g_bytesHeld -= m_size + kBlockCost;
    m_data = std::move(other.m_data);
    m_size = other.m_size;
    m_address = other.m_address;
    m_kind = other.m_kind;
    other.m_address = 0;
    other.m_size = 0;
  }
  return *this;
}

void ForthInit() {
  for (const BuiltIn& b : kBuiltIns)
    if (b.name) ForthAddWord(ForthWord{b.name, b.opcode, ForthStorage()});
  E().sp = DS0;
  E().rsp = RS0;
}

void ForthAddWord(ForthWord word) {
  g_wordIndex[word.name].push_back(g_dictionary.size());
  g_dictionary.push_back(std::move(word));
}

ForthWord* ForthLookup(std::string_view name) {
  auto it = g_wordIndex.find(std::string(name));
  if (it == g_wordIndex.end() || it->second.empty()) return nullptr;
  return &g_dictionary[it->second.back()];
}

void ForthRemoveNewest() {
  if (g_dictionary.empty()) return;
  auto it = g_wordIndex.find(g_dictionary.back().name);
  if (it != g_wordIndex.end()) {
    it->second.pop_back();
    if (it->second.empty()) g_wordIndex.erase(it);
  }
  g_dictionary.pop_back();
}

void ForthShutdown() {
  while (!g_dictionary.empty()) ForthRemoveNewest();
  E().retired.clear();
  E().kept.clear();
}

int ForthExecute(std::uint32_t address) {
  const ForthBlock* block = E().memory.Code(address);
  if (!block) return FORTH_JUMP_OUT_OF_CODE;
  return Core(block, block->data + (address - block->base));
}

int ForthRun(const ForthCode& code, std::ostream& out) {
  if (code.Empty()) return FORTH_OK;
  Engine& e = E();
  e.rsp = RS0;
  ForthStorage run = ForthPlaceCode(code.Data(), code.Size());
  if (!run) return FORTH_OUT_OF_MEMORY;
  ++e.runDepth;
  int r = ForthExecute(run.Address());
  while (r == kHostCall) {
    std::uint8_t opcode = *e.ip;
    r = Host(opcode, out);
    if (r != FORTH_OK || opcode == OP_ABORT) break;
    r = Core(e.block, e.ip + 1);
  }
  if (--e.runDepth == 0) e.retired.clear();  // what FORGET removed has had its last use
  if (r == FORTH_HOST_UNDERFLOW) Write(out, "\nStack underflow. ");
  return r;
}

void ForthDumpStack(std::ostream& out) {
  Engine& e = E();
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

ForthMemory& ForthAddressSpace() { return E().memory; }

std::uint32_t ForthKeep(ForthStorage storage) {
  std::uint32_t address = storage.Address();
  E().kept.push_back(std::move(storage));
  return address;
}

void ForthRetire(ForthStorage storage) { E().retired.push_back(std::move(storage)); }

int ForthDepth() { return DS0 - E().sp; }
std::size_t ForthBytesHeld() { return g_bytesHeld; }
std::int32_t ForthCell(int i) { return E().dataCells[E().sp + 1 + i]; }
std::uint8_t ForthTag(int i) { return E().dataTags[E().sp + 1 + i]; }
