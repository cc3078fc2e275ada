// The Forth engine: one object with its memory, stacks, dictionary and compiler state, and
// the calls that run placed code in it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "forth/ForthCode.h"
#include "forth/ForthMemory.h"
#include "forth/ForthPointLoop.h"
#include "forth/ForthStatus.h"
#include "forth/ForthVectorLoop.h"

namespace torven {

constexpr int FORTH_DATA_CELLS = 16384;
constexpr int FORTH_RETURN_CELLS = 512;
constexpr std::uint8_t FORTH_TAG_INT = 'I';
constexpr std::uint8_t FORTH_TAG_ADDRESS = 'A';
constexpr std::uint8_t FORTH_TAG_FLOAT = 'F';
// The largest block ALLOT gives, and the most that all the engine's blocks may hold; more
// ends the run with FORTH_OUT_OF_MEMORY.
constexpr std::int32_t FORTH_ALLOT_MAX = 64 << 20;
constexpr std::size_t FORTH_MEMORY_MAX = std::size_t(1) << 30;

class ForthEngine;

// Where a call or a return went lately: the next call from the same site, or return to the
// same address, goes straight to the same step (and its routine). Unmapping a code block
// forgets them all.
struct alignas(32) ForthJump {
  std::uintptr_t key = 0;  // the call's site, or the return address (0: none)
  const std::uint8_t* ip = nullptr;
  const ForthBlock* block = nullptr;
  const void* routine = nullptr;
};
constexpr int FORTH_JUMP_SLOTS = 256;

// A block of memory that an engine owns and has given an address.
class ForthStorage {
 public:
  ForthStorage() = default;
  // size bytes, zero-filled, mapped in engine; code blocks get a tail of bytes that no
  // opcode routine handles, so that running off the end stops the run and operands never
  // reach past the block.
  ForthStorage(ForthEngine& engine, std::uint32_t size, ForthBlockKind kind);
  ~ForthStorage();
  ForthStorage(ForthStorage&& other) noexcept;
  ForthStorage& operator=(ForthStorage&& other) noexcept;

  std::uint32_t Address() const { return m_address; }  // 0: none, or no address was free
  std::uint32_t Size() const { return m_size; }
  ForthBlockKind Kind() const { return m_kind; }
  std::uint8_t* Data() const { return m_data.get(); }
  explicit operator bool() const { return m_address != 0; }

 private:
  void Release();

  ForthEngine* m_engine = nullptr;
  std::unique_ptr<std::uint8_t[]> m_data;
  std::uint32_t m_size = 0;
  std::uint32_t m_address = 0;
  ForthBlockKind m_kind = ForthBlockKind::Data;
};

struct ForthWord {
  ForthWord() = default;
  ForthWord(std::string wordName, std::uint8_t wordKind, ForthStorage wordStorage)
      : name(std::move(wordName)), kind(wordKind), storage(std::move(wordStorage)) {}

  std::string name;
  std::uint8_t kind = 0;  // a built-in word's opcode, or 'C', 'A', 'I', 'F' for user words
  ForthStorage storage;
  std::uint16_t hostIndex = 0;         // a host word's number (kind OP_HOSTWORD)
  std::vector<ForthSourceMark> marks;  // where a colon definition's code came from
};

// Where a failure happened: the colon definition that was running (empty in top-level
// code) and the source line its code was compiled from (0 when not known).
struct ForthFailurePlace {
  std::string word;
  std::string source;
  std::uint32_t line = 0;
  std::string token;  // for a compile failure: the word, name or file it stopped at
};

// A word the engine's host performs (the plot window's words): its name, and whether it
// takes the next name of the source as a string ( "name" ), compiled as addr u before it.
struct ForthHostWordInfo {
  std::string name;
  bool parsesName = false;
};

// What performs the host's words. Perform works on the engine's stacks (ForthHostStack) and
// returns a ForthVmCode; it may run other code in the same engine (a formula).
class ForthHost {
 public:
  virtual ~ForthHost() = default;
  virtual int Perform(ForthEngine& engine, int index, std::ostream& out) = 0;
  // What a code of the host's own (FORTH_HOST_CODE_FIRST on) means; empty when none.
  virtual const char* Meaning(int code) const {
    (void)code;
    return "";
  }
};

// What a run's code means: the engine's table, or for codes from FORTH_HOST_CODE_FIRST on
// that of the engine's host.
const char* ForthCodeMeaning(const ForthEngine& engine, int code);

// What the compiler keeps between calls (a definition may span two inputs).
struct ForthCompilerState {
  bool compiling = false;
  ForthWord pendingWord;
  std::vector<std::size_t> ifStack;
  std::vector<std::size_t> beginStack;
  std::vector<std::size_t> whileStack;
  // Per open DO, innermost last: the operand positions of its LEAVE branches.
  std::vector<std::vector<std::size_t>> doStack;
  int runFailure = 0;  // of the last immediate run that failed
  int includeDepth = 0;
  std::uint32_t source = 0;   // the source being compiled (index into the engine's names)
  std::uint32_t line = 0;     // its line
  std::string token;          // the token being compiled
  ForthFailurePlace failure;  // where the last compilation stopped
};

// One Forth system: its 32-bit address space with the stacks and every block, its
// dictionary, the compiler's state and the interrupt flag. Every call takes the engine it
// works on, so any number can live side by side: the window has one, torven-forth has one,
// each test its own.
class ForthEngine {
 public:
  ForthEngine();
  ~ForthEngine();
  ForthEngine(const ForthEngine&) = delete;
  ForthEngine& operator=(const ForthEngine&) = delete;

  // From any thread or a signal handler: the running program ends with FORTH_INTERRUPTED at
  // its next backward branch, loop, call or return. Cleared before each stoppable run.
  void Interrupt() { interrupt.store(true); }
  void ClearInterrupt() { interrupt.store(false); }
  bool Interrupted() const { return interrupt.load(); }

  // The machine's registers and stacks. Stacks grow toward lower indexes; sp and rsp index
  // the next free cell, so the top cell is at sp + 1.
  // One cell more than the stack holds: the core loop keeps the top cell in a register and
  // writes it back to its place, which for an empty stack is this spare cell. Scripts never
  // reach it (only the stack's cells are mapped).
  std::int32_t dataCells[FORTH_DATA_CELLS + 1] = {};
  std::uint8_t dataTags[FORTH_DATA_CELLS] = {};
  std::int32_t returnCells[FORTH_RETURN_CELLS] = {};
  std::uint8_t returnTags[FORTH_RETURN_CELLS] = {};
  int sp = FORTH_DATA_CELLS - 1;
  int rsp = FORTH_RETURN_CELLS - 1;
  std::uint32_t dataBase = 0;    // engine address of dataCells[0]
  std::uint32_t returnBase = 0;  // engine address of returnCells[0]
  ForthMemory memory;
  const ForthBlock* block = nullptr;  // where the core stopped
  const std::uint8_t* ip = nullptr;
  std::atomic<bool> interrupt{false};
  // How far the point loop being run natively has come (0 … 1): a progress bar's value.
  std::atomic<double> loopProgress{0};
  // Told of each stretch of points the native point loop has just stored (the first point's
  // bytes, how many), in order, while they are still in the cache; set for one run.
  PointsStored pointsStored;
  // Calls and returns taken lately (ForthJump), by site and by return address.
  ForthJump calls[FORTH_JUMP_SLOTS];
  ForthJump returns[FORTH_JUMP_SLOTS];
  // Counted loops run as vectors (ForthVectorLoop.h), in fused code.
  ForthVectorLoops vectorLoops;
  // What all the blocks cost, each counted with what its keeping costs besides its bytes.
  std::size_t bytesHeld = 0;

  // In order of definition; found by name through the index, newest first.
  std::vector<ForthWord> dictionary;
  std::unordered_map<std::string, std::vector<std::size_t>> wordIndex;
  std::vector<ForthStorage> kept;     // until the engine ends
  std::vector<ForthStorage> retired;  // until the end of the next top-level run
  // Texts the host gave this run (NAME), each with its block in retired: asked for again, the
  // same block serves while it still holds the text.
  std::unordered_map<std::string, std::size_t> retiredTexts;
  int runDepth = 0;
  // The return stack's bottom for the run under way: a run started by a host word (a formula
  // inside a script) works below the cells of the run that called it.
  int rsFloor = FORTH_RETURN_CELLS - 1;
  ForthCompilerState compiler;
  // The host's words, numbered as their opcodes' operands number them.
  ForthHost* host = nullptr;
  std::vector<ForthHostWordInfo> hostWords;
  // Names of the sources code was compiled from ("hello.4th", "input"); index 0 is "".
  std::vector<std::string> sourceNames{std::string()};
  ForthFailurePlace lastFailure;  // where the last run that failed stopped
  // Whether code placed from now on is fused (ForthFuse): runs of steps as one. Off, every
  // step runs plain, with the same results; the build's default (TORVEN_FORTH_FUSE), or off
  // for this process with TORVEN_FORTH_PLAIN=1 in the environment.
  bool fuse = FuseByDefault();
  static bool FuseByDefault();
};

// What a host (the plot window, the formula runner) uses of an engine; the fields above are
// the engine's own.
//
// Lends size bytes at data for scripts to read and write, checked as every block is: their
// engine address, or 0 when no address range is free. ForthTakeBack ends the loan.
std::uint32_t ForthLend(ForthEngine& engine, void* data, std::uint32_t size);
void ForthTakeBack(ForthEngine& engine, std::uint32_t address);
// How far the point loop being run natively has come (0 … 1), for a progress bar; reset to 0
// before a run.
const std::atomic<double>& ForthLoopProgress(const ForthEngine& engine);
void ForthResetLoopProgress(ForthEngine& engine);
// Told of each stretch of points the native point loop stores, for the runs until it is set
// again (nothing: told of none).
void ForthOnPointsStored(ForthEngine& engine, PointsStored told);
// Runs a program that loops over the points of a block lent at blockAddress, stride bytes a
// point: its code, and in *failedPoint the point a failed run stopped at (−1 when it did not
// stop at a point).
int ForthRunOverPoints(ForthEngine& engine, const ForthCode& program, std::ostream& out,
                       std::uint32_t blockAddress, std::int64_t stride, std::int64_t count,
                       std::int64_t* failedPoint);

// Gives the engine a host and adds its words to the dictionary (as built-ins are: a later
// definition of the same name hides one). The host must outlive the engine's runs.
void ForthBindHost(ForthEngine& engine, ForthHost& host,
                   const std::vector<ForthHostWordInfo>& words);
// The index of a source name in the engine's list, added when new.
std::uint32_t ForthSourceIndex(ForthEngine& engine, const std::string& name);

// Appends a word to the dictionary (and its name to the index).
void ForthAddWord(ForthEngine& engine, ForthWord word);
// The newest word of that name, in time that does not grow with the dictionary; null if none.
ForthWord* ForthFindWord(ForthEngine& engine, std::string_view name);
void ForthRemoveNewest(ForthEngine& engine);
int ForthRun(ForthEngine& engine, const ForthCode& code, std::ostream& out);
void ForthDumpStack(ForthEngine& engine, std::ostream& out);

// A code block holding a copy of code, fused for running (ForthFuse); empty when no address
// range is free.
ForthStorage ForthPlaceCode(ForthEngine& engine, const std::uint8_t* code, std::size_t size);

// Keeps a block alive (and mapped) until the engine ends: string literals, and code that
// ALLOT dropped while it may still be running.
std::uint32_t ForthKeep(ForthEngine& engine, ForthStorage storage);
// Keeps a block alive until the end of the next top-level run (ForthRun): the storage of
// words FORGET removed, which code compiled but not yet run may still use.
void ForthRetire(ForthEngine& engine, ForthStorage storage);
int ForthDepth(const ForthEngine& engine);
// Cell i from the top (0 = top) of the data stack, and its tag.
std::int32_t ForthCell(const ForthEngine& engine, int i);
std::uint8_t ForthTag(const ForthEngine& engine, int i);

}  // namespace torven
