// The one reaction to memory that cannot be had.
#include "data/OutOfMemory.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "data/LargeAlloc.h"

void OutOfMemory() {
  static const char kText[] = "out of memory\n";
  // write(2) rather than stdio: stdio itself may need memory to buffer.
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kText, sizeof kText - 1);
  std::_Exit(1);
}

void* CheckedCalloc(std::size_t count, std::size_t size) {
  if (count != 0 && size > SIZE_MAX / count) OutOfMemory();
  void* p = AllocateZeroed(count * size);
  if (!p) OutOfMemory();
  return p;
}
