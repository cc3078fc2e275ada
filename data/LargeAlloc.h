// Zero-filled memory for large arrays that are filled once, page by page.
#pragma once

#include <cstddef>

namespace torven {

// Zero-filled memory for bytes, or null; release it with ReleaseZeroed and the same size.
// A block of several megabytes is mapped on its own, aligned to and advised for huge pages:
// in a virtual machine a page fault costs as much as filling a small page, so this spares
// most of the cost of touching fresh memory. Its pages stay untouched until first written.
void* AllocateZeroed(std::size_t bytes);
void ReleaseZeroed(void* p, std::size_t bytes);

// About how many more bytes this process can be given now: what the system has free
// (memory and swap) and what its address-space limit (ulimit -v) leaves, whichever is less.
// Growth that would pass it is refused before the kernel has to step in.
std::size_t MemoryThatCanBeHad();

}  // namespace torven
