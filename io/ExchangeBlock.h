// The exchange block shared with a partner program: its layout, the shared memory object
// that holds it, and the datasets that travel through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Dataset.h"
#include "data/Workspace.h"

namespace torven {

// Offsets in the block; integers are little-endian.
constexpr std::size_t EXCHANGE_TEXT = 0;        // 128 bytes: header text or parameters
constexpr std::size_t EXCHANGE_ROWS = 128;      // u32
constexpr std::size_t EXCHANGE_COLUMNS = 132;   // u32, values per row
constexpr std::size_t EXCHANGE_TOTAL = 136;     // u32, 256 + rows × columns × 4 (written)
constexpr std::size_t EXCHANGE_TYPE = 140;      // u32, value type code
constexpr std::size_t EXCHANGE_VALUES = 256;    // the values, row after row
constexpr std::size_t EXCHANGE_TEXT_SIZE = 128;
constexpr const char EXCHANGE_IDENTIFICATION[] = "TORVEN v1.0W";

// Value type codes.
enum ExchangeType : std::uint32_t {
  EXCHANGE_U8 = 0,
  EXCHANGE_I16 = 1,
  EXCHANGE_U16 = 2,
  EXCHANGE_I32 = 3,
  EXCHANGE_I32_TOO = 4,  // read exactly as 3
  EXCHANGE_F32 = 5,
  EXCHANGE_F64 = 6,
};
// Bytes per value of a type code; 0 for an unknown code.
std::size_t ExchangeTypeSize(std::uint32_t type);

// A block reached through reads and writes that are checked against its size as it is at
// that moment, so that a block that shrinks is never read or written past its end.
class ExchangeBlock {
 public:
  virtual ~ExchangeBlock() = default;
  virtual std::size_t Size() = 0;
  // false, with nothing done, when the block does not hold all n bytes at offset.
  virtual bool Read(std::size_t offset, void* out, std::size_t n) = 0;
  virtual bool Write(std::size_t offset, const void* in, std::size_t n) = 0;
};

// A block in this process's memory.
class MemoryBlock : public ExchangeBlock {
 public:
  explicit MemoryBlock(std::size_t size) : m_bytes(size) {}
  std::size_t Size() override { return m_bytes.size(); }
  bool Read(std::size_t offset, void* out, std::size_t n) override;
  bool Write(std::size_t offset, const void* in, std::size_t n) override;
  std::vector<std::uint8_t>& Bytes() { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

// "/torven-" and the key in 8 lowercase hex digits.
std::string SharedBlockName(std::uint32_t key);

// The shared memory object of that key, opened read-write, when it is a plain object of
// this process's user holding at least 256 bytes; else null.
std::unique_ptr<ExchangeBlock> OpenSharedBlock(std::uint32_t key);

// A dataset "Import" made from the block (rows: the low 16 bits, values per row 1 or 2:
// the low 8 bits, a type code of 0 … 6: the low 8 bits; the header: the text at the start,
// at most 128 characters), added to the workspace; null when the block does not describe
// one or does not hold its values.
Dataset* ImportBlock(Workspace& workspace, ExchangeBlock& block);

// The dataset's header, sizes and values (as 32-bit floats, type 5) written into the block;
// false, with nothing written, when the block cannot hold them.
bool ExportBlock(const Dataset& dataset, ExchangeBlock& block);

}  // namespace torven
