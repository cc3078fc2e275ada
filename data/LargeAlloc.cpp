// Zero-filled memory for large arrays that are filled once, page by page.
#include "data/LargeAlloc.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace torven {

namespace {
// Must stay a power of two, as the masks below round with kHuge - 1.
constexpr std::size_t kHuge = std::size_t(2) << 20;
// Allocation and release both choose their path by this test, so a different size at release could
// pass a mapped block to free.
bool IsLarge(std::size_t bytes) { return bytes >= 2 * kHuge; }
std::size_t Rounded(std::size_t bytes) { return (bytes + kHuge - 1) & ~(kHuge - 1); }
}  // namespace

void* AllocateZeroed(std::size_t bytes) {
  // Zero bytes still ask for one, so null means failure only.
  if (!IsLarge(bytes)) return std::calloc(bytes ? bytes : 1, 1);
  // Rounding up and the extra huge page below could otherwise wrap size_t.
  if (bytes > SIZE_MAX - 2 * kHuge) return nullptr;
  const std::size_t size = Rounded(bytes);
  // Map one huge page more than needed and trim both ends to an aligned run.
  void* raw = mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  auto start = reinterpret_cast<std::uintptr_t>(raw);
  // With size 4 MiB and raw at 3 MiB, the mapping ends at 9 MiB; aligned is 4 MiB and tail 8 MiB,
  // so 1 MiB is unmapped at each end.
  std::uintptr_t aligned = (start + kHuge - 1) & ~(kHuge - 1);
  if (aligned > start) munmap(raw, aligned - start);
  std::uintptr_t tail = aligned + size;
  std::uintptr_t rawEnd = start + size + kHuge;
  if (rawEnd > tail) munmap(reinterpret_cast<void*>(tail), rawEnd - tail);
  // Only advice: the result is ignored, as the mapping works with small pages too.
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

std::size_t MemoryThatCanBeHad() {
  std::size_t can = SIZE_MAX;
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kb, available = 0, swap = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) available = kb, found = true;
      if (std::sscanf(line, "SwapFree: %llu kB", &kb) == 1) swap = kb;
    }
    std::fclose(f);
    // Without a MemAvailable line, can stays at SIZE_MAX and only the address-space limit counts.
    if (found) can = static_cast<std::size_t>((available + swap) * 1024);
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    std::size_t used = 0;
    // The first field of statm is the total mapped size in pages, which is what RLIMIT_AS
    // restricts.
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      unsigned long long pages = 0;
      if (std::fscanf(f, "%llu", &pages) == 1)
        used = static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
      std::fclose(f);
    }
    // The subtraction is unsigned, so usage at or above the limit must give 0 explicitly.
    const std::size_t left = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    can = std::min(can, left);
  }
  return can;
}

void ReleaseZeroed(void* p, std::size_t bytes) {
  if (!p) return;
  if (IsLarge(bytes)) {
    munmap(p, Rounded(bytes));
  } else {
    std::free(p);
  }
}

}  // namespace torven
