// A temporary file without a name that holds bytes out of memory.
#include "data/SpillFile.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace torven {

namespace {

// Four MiB: the most one read or write asks for, and the size of the buffer Equals compares
// through.
constexpr std::size_t kChunk = std::size_t(1) << 22;

// A variable that is set but empty counts as unset.
std::string Folder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) return cache;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache";
  return "/var/tmp";
}

// Only this user may read it; it has no name, so nothing is left behind after a crash.
int MakeFile() {
  for (const std::string& folder : {Folder(), std::string("/var/tmp")}) {
    // The result is ignored, since the folder usually exists already; whether a file can be opened
    // in it is what decides.
    mkdir(folder.c_str(), 0700);
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // Not every file system takes O_TMPFILE. A named file unlinked at once does the same work: its
    // bytes live until the descriptor is closed.
    std::string name = folder + "/torven-undo-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
      unlink(name.c_str());
      return fd;
    }
  }
  return -1;
}

}  // namespace

std::size_t SpillSpaceFree() {
  struct statvfs fs;
  for (const std::string& folder : {Folder(), std::string("/var/tmp")})
    if (statvfs(folder.c_str(), &fs) == 0) return static_cast<std::size_t>(fs.f_bavail) * fs.f_frsize;
  return 0;
}

namespace {

// f makes one pread or pwrite at offset at and returns its result. A short transfer moves at by
// what was done, and the rest is asked for again. Zero counts as failure: a file that ends early
// would otherwise loop for ever.
template <class F>
bool EachChunk(std::size_t bytes, F f) {
  for (std::size_t at = 0; at < bytes;) {
    const std::size_t n = std::min(kChunk, bytes - at);
    const ssize_t done = f(at, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    at += static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace

SpillFile::~SpillFile() {
  if (m_fd >= 0) close(m_fd);
}

// The source is left with -1, so that the descriptor is closed once, by its new owner.
SpillFile::SpillFile(SpillFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_bytes(std::exchange(other.m_bytes, 0)) {}

SpillFile& SpillFile::operator=(SpillFile&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    m_bytes = std::exchange(other.m_bytes, 0);
  }
  return *this;
}

// The old file goes first, and m_fd is set only after the last byte is written: a failed write
// leaves the object empty.
bool SpillFile::Write(const void* data, std::size_t bytes) {
  *this = SpillFile();
  const int fd = MakeFile();
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  if (!EachChunk(bytes, [&](std::size_t at, std::size_t n) { return pwrite(fd, p + at, n, at); })) {
    close(fd);
    return false;
  }
  m_fd = fd;
  m_bytes = bytes;
  return true;
}

bool SpillFile::Read(void* to) const {
  char* p = static_cast<char*>(to);
  return m_fd >= 0 && EachChunk(m_bytes, [&](std::size_t at, std::size_t n) {
           return pread(m_fd, p + at, n, at);
         });
}

// False also when there is no file, no buffer or a read fails, so false does not prove that the
// bytes differ.
bool SpillFile::Equals(const void* data, std::size_t bytes) const {
  if (m_fd < 0 || bytes != m_bytes) return false;
  const char* p = static_cast<const char*>(data);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
  if (!buffer) return false;
  for (std::size_t at = 0; at < bytes; at += kChunk) {
    const std::size_t n = std::min(kChunk, bytes - at);
    // from counts within this chunk, at + from within the file.
    if (!EachChunk(n, [&](std::size_t from, std::size_t k) {
          return pread(m_fd, buffer.get() + from, k, at + from);
        }))
      return false;
    if (std::memcmp(buffer.get(), p + at, n) != 0) return false;
  }
  return true;
}

}  // namespace torven
