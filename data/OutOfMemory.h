// The one reaction to memory that cannot be had: a message on standard error and exit 1.
#pragma once

#include <cstddef>

// Writes "out of memory" and a line feed to standard error and ends the process with status 1.
[[noreturn]] void OutOfMemory();

// Zero-filled memory for count elements of size bytes that is never null; release it with
// ReleaseZeroed(p, count * size).
void* CheckedCalloc(std::size_t count, std::size_t size);
