// The Forth virtual machine: registers, stacks, dictionary, the core loop and the host layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "forth/ForthCode.h"
#include "forth/ForthMemory.h"
#include "forth/ForthStatus.h"

constexpr int FORTH_DATA_CELLS = 16384;
constexpr int FORTH_RETURN_CELLS = 512;
constexpr std::uint8_t FORTH_TAG_INT = 'I';
constexpr std::uint8_t FORTH_TAG_ADDRESS = 'A';
constexpr std::uint8_t FORTH_TAG_FLOAT = 'F';
// The largest block ALLOT gives, and the most that all the engine's blocks may hold; more
// ends the run with FORTH_OUT_OF_MEMORY.
constexpr std::int32_t FORTH_ALLOT_MAX = 64 << 20;
constexpr std::size_t FORTH_MEMORY_MAX = std::size_t(1) << 30;

// A block of memory that the engine owns and has given an address.
class ForthStorage {
 public:
  ForthStorage() = default;
  // size bytes, zero-filled; code blocks get a tail of bytes that no opcode routine handles,
  // so that running off the end stops the run and operands never reach past the block.
  ForthStorage(std::uint32_t size, ForthBlockKind kind);
  ~ForthStorage();
  ForthStorage(ForthStorage&& other) noexcept;
  ForthStorage& operator=(ForthStorage&& other) noexcept;

  std::uint32_t Address() const { return m_address; }  // 0: none, or no address was free
  std::uint32_t Size() const { return m_size; }
  ForthBlockKind Kind() const { return m_kind; }
  std::uint8_t* Data() const { return m_data.get(); }
  explicit operator bool() const { return m_address != 0; }

 private:
  std::unique_ptr<std::uint8_t[]> m_data;
  std::uint32_t m_size = 0;
  std::uint32_t m_address = 0;
  ForthBlockKind m_kind = ForthBlockKind::Data;
};

struct ForthWord {
  std::string name;
  std::uint8_t kind = 0;  // a built-in word's opcode, or 'C', 'A', 'I', 'F' for user words
  ForthStorage storage;
};

// In order of definition; found by name through an index, newest first.
extern std::vector<ForthWord> g_dictionary;
// Appends a word to the dictionary (and its name to the index).
void ForthAddWord(ForthWord word);
// The newest word of that name, in time that does not grow with the dictionary; null if none.
ForthWord* ForthLookup(std::string_view name);

// Set from any thread or a signal handler: the running program ends with FORTH_INTERRUPTED
// at its next backward branch, loop or call. Clear it before a run.
extern std::atomic<bool> g_forthInterrupt;

void ForthInit();
void ForthShutdown();
void ForthRemoveNewest();
int ForthRun(const ForthCode& code, std::ostream& out);
int ForthExecute(std::uint32_t address);
void ForthDumpStack(std::ostream& out);

// A code block holding a copy of code, fused for running (ForthFuse); empty when no address
// range is free.
ForthStorage ForthPlaceCode(const std::uint8_t* code, std::size_t size);

// For the compiler, the expression command and tests.
ForthMemory& ForthAddressSpace();
// Keeps a block alive (and mapped) until ForthShutdown: string literals, and code that
// ALLOT dropped while it may still be running.
std::uint32_t ForthKeep(ForthStorage storage);
// Keeps a block alive until the end of the next top-level run (ForthRun): the storage of
// words FORGET removed, which code compiled but not yet run may still use.
void ForthRetire(ForthStorage storage);
int ForthDepth();
// What all the engine's blocks cost now, as counted against FORTH_MEMORY_MAX.
std::size_t ForthBytesHeld();
// Cell i from the top (0 = top) of the data stack, and its tag.
std::int32_t ForthCell(int i);
std::uint8_t ForthTag(int i);
