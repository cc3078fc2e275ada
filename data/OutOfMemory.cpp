// The one reaction to memory that cannot be had.
#include "data/OutOfMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include <cstdlib>

void OutOfMemory() {
  static const char kText[] = "out of memory\n";
  // write(2) rather than stdio: stdio itself may need memory to buffer.
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kText, sizeof kText - 1);
  std::_Exit(1);
}

void* CheckedCalloc(std::size_t count, std::size_t size) {
  if (count == 0 || size == 0) count = size = 1;
  void* p = std::calloc(count, size);
  if (!p) OutOfMemory();
  // A large block is filled once, page by page: huge pages spare most of the page faults.
  constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
  if (count * size >= 2 * kHuge) {
    std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + count * size) & ~(kHuge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
  return p;
}
