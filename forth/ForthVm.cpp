// The Forth virtual machine's storage and dictionary, and running placed code: blocks with
// addresses, words found by name, and the loop between the core and the host words.
#include "forth/ForthVm.h"

#include <algorithm>
#include <iterator>

#include <cstdlib>
#include <new>
#include <string_view>
#include <unordered_map>

#include "forth/ForthEngineState.h"

namespace torven {

using namespace forth_engine;

// The environment is read once, at the first call, so setting the variable later changes nothing.
// Only the exact value 1 turns fusing off; an empty or other value leaves it on.
bool ForthEngine::FuseByDefault() {
#if TORVEN_FORTH_FUSE
  static const bool fuse = [] {
    const char* plain = std::getenv("TORVEN_FORTH_PLAIN");
    return !(plain && std::string_view(plain) == "1");
  }();
  return fuse;
#else
  return false;
#endif
}

// The bytes are copied first, so fusing rewrites the placed copy and the caller's code stays as it
// was. When memory runs out the returned storage tests false, which callers must check.
ForthStorage ForthPlaceCode(ForthEngine& engine, const std::uint8_t* code, std::size_t size) {
  ForthStorage block(engine, static_cast<std::uint32_t>(size), ForthBlockKind::Code);
  if (block) {
    std::memcpy(block.Data(), code, size);
    if (engine.fuse) ForthFuse(block.Data(), size);
  }
  return block;
}

ForthStorage::ForthStorage(ForthEngine& engine, std::uint32_t size, ForthBlockKind kind)
    : m_engine(&engine), m_size(size), m_kind(kind) {
  // The padding lies past m_size and is filled with kNoOpcode. It is neither mapped nor counted in
  // bytesHeld.
  std::uint32_t padding = kind == ForthBlockKind::Code ? kCodePadding : 0;
  m_data.reset(new (std::nothrow) std::uint8_t[std::size_t(size) + padding]());
  // A failed allocation returns before anything is charged or mapped. Release subtracts only when
  // there is data, so bytesHeld stays balanced.
  if (!m_data) return;
  engine.bytesHeld += m_size + kBlockCost;
  if (padding) std::memset(m_data.get() + size, kNoOpcode, padding);
  m_address = engine.memory.Map(m_data.get(), size, kind);
}

// Unmapping comes before the bytes are freed, so the map never holds an address whose memory is
// gone. Clearing the fields makes a second call harmless.
void ForthStorage::Release() {
  if (m_address) {
    m_engine->memory.Unmap(m_address);
    // Calls and returns taken lately may lead into the code: forgotten.
    if (m_kind == ForthBlockKind::Code) {
      std::fill(std::begin(m_engine->calls), std::end(m_engine->calls), ForthJump());
      std::fill(std::begin(m_engine->returns), std::end(m_engine->returns), ForthJump());
    }
  }
  if (m_data) m_engine->bytesHeld -= m_size + kBlockCost;
  m_data.reset();
  m_address = 0;
  m_size = 0;
}

ForthStorage::~ForthStorage() { Release(); }

// The heap bytes stay where they are, so the mapping and its address remain valid under the new
// owner. Zeroing the other's address keeps its destructor from unmapping them.
ForthStorage::ForthStorage(ForthStorage&& other) noexcept
    : m_engine(other.m_engine),
      m_data(std::move(other.m_data)),
      m_size(other.m_size),
      m_address(other.m_address),
      m_kind(other.m_kind) {
  other.m_address = 0;
  other.m_size = 0;
}

// The block held so far is released first. Without the self check, assigning a storage to itself
// would free the very block it should keep.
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
  dataBase = memory.Map(reinterpret_cast<std::uint8_t*>(dataCells),
                        FORTH_DATA_CELLS * sizeof(std::int32_t), ForthBlockKind::Data);
  returnBase = memory.Map(reinterpret_cast<std::uint8_t*>(returnCells), sizeof returnCells,
                          ForthBlockKind::Data);
  // Entries of the table without a name get no dictionary word.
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

// Each name keeps a list of dictionary positions, newest last. A name defined at 3 and again at
// 120 has the list 3, 120: lookup gives 120, and removing that word brings 3 back. The position is
// taken before the push, while size() is still the new word's index.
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
    // The newest word's position is the last in its name's list, so popping the back is enough.
    // This holds only while words leave the dictionary newest first.
    it->second.pop_back();
    if (it->second.empty()) engine.wordIndex.erase(it);
  }
  dictionary.pop_back();
}

namespace {

// The source line of a code position, from the marks of the code it lies in.
void PlaceIn(const ForthEngine& e, const std::vector<ForthSourceMark>& marks, std::size_t offset,
             ForthFailurePlace& place) {
  // The scan stops at the first mark past the offset, so marks must be in ascending order. With
  // marks at 0, 12 and 30, offset 20 takes the one at 12. An offset before the first mark leaves
  // place unchanged.
  const ForthSourceMark* found = nullptr;
  for (const ForthSourceMark& mark : marks) {
    if (mark.offset > offset) break;
    found = &mark;
  }
  if (!found) return;
  place.line = found->line;
  if (found->source < e.sourceNames.size()) place.source = e.sourceNames[found->source];
}

// Where the run stopped: in the top-level code being run, or in the colon definition whose
// block holds the position.
ForthFailurePlace FailurePlace(const ForthEngine& e, const ForthCode& code, const ForthStorage& run,
                               const ForthBlock* block, const std::uint8_t* ip) {
  ForthFailurePlace place;
  if (!block || !ip) return place;
  const std::size_t offset = static_cast<std::size_t>(ip - block->data);
  if (block->base == run.Address()) {
    PlaceIn(e, code.Marks(), offset, place);
    return place;
  }
  for (const ForthWord& word : e.dictionary) {
    if (word.kind != 'C' || word.storage.Address() != block->base) continue;
    place.word = word.name;
    PlaceIn(e, word.marks, offset, place);
    break;
  }
  return place;
}

}  // namespace

int ForthRun(ForthEngine& e, const ForthCode& code, std::ostream& out) {
  if (code.Empty()) return FORTH_OK;
  // A run started by a host word works below the return cells of the run that called it,
  // and leaves them as they were.
  const int savedRsp = e.rsp;
  const int savedFloor = e.rsFloor;
  // The outermost run starts from RS0, a nested one from the caller's current rsp.
  e.rsFloor = e.runDepth == 0 ? RS0 : e.rsp;
  e.rsp = e.rsFloor;
  ForthStorage run = ForthPlaceCode(e, code.Data(), code.Size());
  if (!run) {
    e.rsFloor = savedFloor;
    e.rsp = savedRsp;
    return FORTH_OUT_OF_MEMORY;
  }
  ++e.runDepth;
  const ForthBlock* block = e.memory.Code(run.Address());
  int r = block ? Core(e, block, block->data) : FORTH_JUMP_OUT_OF_CODE;
  const ForthBlock* at = e.block;
  const std::uint8_t* ip = e.ip;
  // Core hands back kHostCall with e.ip on the host opcode. After the host word, the run resumes
  // past that byte and its operand: with a two-byte operand, at ip + 3.
  while (r == kHostCall) {
    // A host word may run other code in the engine: where this run stands is kept here.
    at = e.block;
    ip = e.ip;
    const std::uint8_t opcode = *ip;
    r = Host(e, opcode, out);
    // OP_ABORT ends the run even when Host reports FORTH_OK, and then no failure place is
    // recorded.
    if (r != FORTH_OK || opcode == OP_ABORT) break;
    r = Core(e, at, ip + 1 + ForthOperandSize(opcode));
    at = e.block;
    ip = e.ip;
  }
  // The local at and ip are used because a host word that ran other code may have changed e.block
  // and e.ip. The place is looked up while run still holds its address, which tells top-level code
  // from a definition.
  if (r != FORTH_OK) e.lastFailure = FailurePlace(e, code, run, at, ip);
  if (--e.runDepth == 0) {  // what FORGET removed has had its last use
    e.retiredTexts.clear();
    e.retired.clear();
  }
  // Only a nested run puts rsp back for its caller; the next outermost run sets it afresh.
  if (e.runDepth > 0) e.rsp = savedRsp;
  e.rsFloor = savedFloor;
  if (r == FORTH_HOST_UNDERFLOW) Write(out, "\nStack underflow. ");
  return r;
}

// The engine keeps a pointer to host, which must therefore outlive its use. Words are appended, so
// hostIndex counts on from those bound earlier.
void ForthBindHost(ForthEngine& engine, ForthHost& host,
                   const std::vector<ForthHostWordInfo>& words) {
  engine.host = &host;
  for (const ForthHostWordInfo& info : words) {
    ForthWord word{info.name, OP_HOSTWORD, ForthStorage()};
    word.hostIndex = static_cast<std::uint16_t>(engine.hostWords.size());
    engine.hostWords.push_back(info);
    ForthAddWord(engine, std::move(word));
  }
}

// Ownership stays with the caller, who must keep the bytes alive until ForthTakeBack unmaps the
// address.
std::uint32_t ForthLend(ForthEngine& engine, void* data, std::uint32_t size) {
  return engine.memory.Map(static_cast<std::uint8_t*>(data), size, ForthBlockKind::Data);
}

void ForthTakeBack(ForthEngine& engine, std::uint32_t address) { engine.memory.Unmap(address); }

const std::atomic<double>& ForthLoopProgress(const ForthEngine& engine) {
  return engine.loopProgress;
}

void ForthResetLoopProgress(ForthEngine& engine) { engine.loopProgress.store(0); }

void ForthOnPointsStored(ForthEngine& engine, PointsStored told) {
  engine.pointsStored = std::move(told);
}

int ForthRunOverPoints(ForthEngine& engine, const ForthCode& program, std::ostream& out,
                       std::uint32_t blockAddress, std::int64_t stride, std::int64_t count,
                       std::int64_t* failedPoint) {
  *failedPoint = -1;
  // The loop's return cells are its index, its count, its start, the step and the address of
  // the point it works on: where a failed run stopped.
  const int floor = engine.runDepth == 0 ? FORTH_RETURN_CELLS - 1 : engine.rsp;
  const int code = ForthRun(engine, program, out);
  // Going through uint32 keeps an address with the top bit set from turning negative.
  const std::int64_t at =
      floor >= 4 ? std::int64_t(std::uint32_t(engine.returnCells[floor - 4])) - blockAddress : -1;
  // The cell may hold something other than a point's address, so it must fall on a point's start
  // within the block. With stride 24 and count 10, an offset of 72 gives point 3, while 80 or 240
  // leaves −1.
  if (code != 0 && code != FORTH_INTERRUPTED && at >= 0 && at % stride == 0 && at / stride < count)
    *failedPoint = at / stride;
  return code;
}

// Codes from FORTH_HOST_CODE_FIRST up belong to the host; with no host bound their meaning is an
// empty string.
const char* ForthCodeMeaning(const ForthEngine& engine, int code) {
  if (code < FORTH_HOST_CODE_FIRST) return ForthVmMeaning(code);
  return engine.host ? engine.host->Meaning(code) : "";
}

// A known name gives back its earlier index. Marks refer to names by index, so entries must keep
// their positions.
std::uint32_t ForthSourceIndex(ForthEngine& engine, const std::string& name) {
  for (std::size_t i = 0; i < engine.sourceNames.size(); ++i)
    if (engine.sourceNames[i] == name) return static_cast<std::uint32_t>(i);
  engine.sourceNames.push_back(name);
  return static_cast<std::uint32_t>(engine.sourceNames.size() - 1);
}

void ForthDumpStack(ForthEngine& e, std::ostream& out) {
  if (e.sp == DS0) {
    Write(out, "<empty>\n");
    return;
  }
  // The stack grows downwards and sp lies one below the top cell, so the top is printed first.
  for (int i = e.sp + 1; i <= DS0; ++i) {
    Write(out, e.dataTags[i] == FORTH_TAG_ADDRESS ? "\n\taddr\t" : "\n\t\t");
    WriteInt(out, e.dataCells[i]);
  }
  Write(out, "\n");
}

std::uint32_t ForthKeep(ForthEngine& engine, ForthStorage storage) {
  // Read before the move, which sets the storage's address to 0.
  std::uint32_t address = storage.Address();
  engine.kept.push_back(std::move(storage));
  return address;
}

// The block stays mapped until the outermost ForthRun ends, since a run in progress may still be
// inside it.
void ForthRetire(ForthEngine& engine, ForthStorage storage) {
  engine.retired.push_back(std::move(storage));
}

// After two pushes on an empty stack sp is DS0 − 2, giving depth 2. In ForthCell and ForthTag, 0
// is the top, and i must be below this depth because neither checks it.
int ForthDepth(const ForthEngine& e) { return DS0 - e.sp; }
std::int32_t ForthCell(const ForthEngine& e, int i) { return e.dataCells[e.sp + 1 + i]; }
std::uint8_t ForthTag(const ForthEngine& e, int i) { return e.dataTags[e.sp + 1 + i]; }

}  // namespace torven
