// Limits the process to what it holds now and a given number of bytes more, for the tests
// (in a child process) that memory which cannot be had is refused and the program goes on.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace torven {

inline void CapAddressSpace(std::size_t more) {
  std::size_t pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%zu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t cap = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + more;
  rlimit limit{cap, cap};
  setrlimit(RLIMIT_AS, &limit);
}

}  // namespace torven
