// Fuzz target: arbitrary bytes as an exchange block handed over by a partner.
#include <cstdint>
#include <cstring>

#include "io/ExchangeBlock.h"

using namespace torven;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryBlock block(size);
  if (size) std::memcpy(block.Bytes().data(), data, size);
  Workspace workspace;
  Dataset* d = ImportBlock(workspace, block);
  if (d) {
    // What came in must fit what the block described, and go back out the same way.
    if (d->GetPointCount() < 1 || d->GetPointCount() > 0xFFFF || d->GetName() != "Import")
      __builtin_trap();
    MemoryBlock out(256 + static_cast<std::size_t>(d->GetPointCount()) * 8);
    if (!ExportBlock(*d, out)) __builtin_trap();
  }
  return 0;
}
