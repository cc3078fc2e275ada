// A temporary file without a name that holds bytes out of memory (an undo step's points),
// gone when it is closed.
#pragma once

#include <cstddef>

namespace torven {

// The bytes free for the user in the folder spilled points go to (0 when it cannot be told).
std::size_t SpillSpaceFree();

class SpillFile {
 public:
  SpillFile() = default;
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;
  SpillFile(SpillFile&& other) noexcept;
  SpillFile& operator=(SpillFile&& other) noexcept;

  // A new file of bytes from data, in the user's cache folder (or /var/tmp); false, and no
  // file, when it cannot be made or written whole.
  bool Write(const void* data, std::size_t bytes);
  // The bytes back into to; false when they cannot be read whole.
  bool Read(void* to) const;
  // Whether the file holds exactly the bytes of data.
  bool Equals(const void* data, std::size_t bytes) const;
  bool Open() const { return m_fd >= 0; }
  std::size_t Size() const { return m_bytes; }

 private:
  int m_fd = -1;
  std::size_t m_bytes = 0;
};

}  // namespace torven
