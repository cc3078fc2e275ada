// The exchange block: shared memory objects, and datasets into and out of a block.
#include "io/ExchangeBlock.h"

#include "io/LittleEndian.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace torven {


namespace {

// Reached through its descriptor: pread and pwrite end at the object's end, where a
// mapping would fault once the partner shrank it.
class SharedBlock : public ExchangeBlock {
 public:
  explicit SharedBlock(int fd) : m_fd(fd) {}
  ~SharedBlock() override { close(m_fd); }
  std::size_t Size() override {
    struct stat st;
    return fstat(m_fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  }
  bool Read(std::size_t offset, void* out, std::size_t n) override {
    return Transfer(offset, static_cast<std::uint8_t*>(out), n, pread);
  }
  bool Write(std::size_t offset, const void* in, std::size_t n) override {
    // Never past the end: a write there would grow the partner's object.
    return Transfer(offset, static_cast<const std::uint8_t*>(in), n, pwrite);
  }

 private:
  bool Holds(std::size_t offset, std::size_t n) {
    const std::size_t size = Size();
    return offset <= size && n <= size - offset;
  }
  // n bytes at offset through pread or pwrite, within the object as it is now.
  template <typename Bytes, typename Io>
  bool Transfer(std::size_t offset, Bytes* p, std::size_t n, Io io) {
    if (!Holds(offset, n)) return false;
    while (n > 0) {
      const ssize_t done = io(m_fd, p, n, static_cast<off_t>(offset));
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return false;
      p += done, offset += static_cast<std::size_t>(done), n -= static_cast<std::size_t>(done);
    }
    return true;
  }
  int m_fd;
};

}  // namespace

std::size_t ExchangeTypeSize(std::uint32_t type) {
  static const std::size_t kSizes[] = {1, 2, 2, 4, 4, 4, 8};
  return type < 7 ? kSizes[type] : 0;
}

bool MemoryBlock::Read(std::size_t offset, void* out, std::size_t n) {
  if (offset > m_bytes.size() || n > m_bytes.size() - offset) return false;
  if (n) std::memcpy(out, m_bytes.data() + offset, n);
  return true;
}

bool MemoryBlock::Write(std::size_t offset, const void* in, std::size_t n) {
  if (offset > m_bytes.size() || n > m_bytes.size() - offset) return false;
  if (n) std::memcpy(m_bytes.data() + offset, in, n);
  return true;
}

std::string SharedBlockName(std::uint32_t key) {
  char name[32];
  std::snprintf(name, sizeof name, "/torven-%08x", key);
  return name;
}

std::unique_ptr<ExchangeBlock> OpenSharedBlock(std::uint32_t key) {
  // Not through a symbolic link, which another user could plant to aim the writes at one
  // of this user's files.
  const int fd = shm_open(SharedBlockName(key).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() ||
      st.st_nlink != 1 || st.st_size < static_cast<off_t>(EXCHANGE_VALUES)) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<SharedBlock>(fd);
}

Dataset* ImportBlock(Workspace& workspace, ExchangeBlock& block) {
  std::uint8_t head[EXCHANGE_VALUES];
  if (!block.Read(0, head, sizeof head)) return nullptr;
  const std::uint32_t rows = LoadLe32(head + EXCHANGE_ROWS) & 0xFFFF;
  const std::uint32_t k = LoadLe32(head + EXCHANGE_COLUMNS) & 0xFF;
  const std::uint32_t type = LoadLe32(head + EXCHANGE_TYPE) & 0xFF;
  const std::size_t size = ExchangeTypeSize(type);
  if (size == 0 || (k != 1 && k != 2) || rows == 0) return nullptr;
  const std::size_t count = static_cast<std::size_t>(rows) * k;
  std::vector<std::uint8_t> raw(count * size);
  if (!block.Read(EXCHANGE_VALUES, raw.data(), raw.size())) return nullptr;

  const char* text = reinterpret_cast<const char*>(head);
  const std::string header(text, strnlen(text, EXCHANGE_TEXT_SIZE));
  std::unique_ptr<Dataset> d = NewDataset<RealDataset>(static_cast<int>(rows), "Import", header);
  if (!d) return nullptr;
  float* p = d->GetPoints();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* v = raw.data() + i * size;
    float f = 0;
    switch (type) {
      case EXCHANGE_U8: f = v[0]; break;
      case EXCHANGE_I16: f = static_cast<std::int16_t>(v[0] | (v[1] << 8)); break;
      case EXCHANGE_U16: f = static_cast<std::uint16_t>(v[0] | (v[1] << 8)); break;
      case EXCHANGE_I32:
      case EXCHANGE_I32_TOO: f = static_cast<float>(static_cast<std::int32_t>(LoadLe32(v))); break;
      case EXCHANGE_F32: std::memcpy(&f, v, 4); break;
      case EXCHANGE_F64: {
        double x;
        std::memcpy(&x, v, 8);
        f = static_cast<float>(x);
        break;
      }
    }
    if (k == 1) {
      p[2 * i] = static_cast<float>(i + 1);  // x is the row number
      p[2 * i + 1] = f;
    } else {
      p[i] = f;
    }
  }
  d->ComputeExtrema();
  return workspace.Add(std::move(d));
}

bool ExportBlock(const Dataset& dataset, ExchangeBlock& block) {
  const std::size_t n = static_cast<std::size_t>(dataset.GetPointCount());
  const std::size_t d = static_cast<std::size_t>(dataset.GetDimension());
  const std::size_t bytes = n * d * sizeof(float);
  if (EXCHANGE_VALUES + bytes > block.Size() || EXCHANGE_VALUES + bytes > 0xFFFFFFFFu)
    return false;
  std::uint8_t head[EXCHANGE_VALUES] = {};
  // The header padded with NULs; one of 128 characters or more has no NUL in the field.
  const std::string& header = dataset.GetHeader();
  std::memcpy(head, header.data(), std::min(header.size(), EXCHANGE_TEXT_SIZE));
  StoreLe32(head + EXCHANGE_ROWS, static_cast<std::uint32_t>(n));
  StoreLe32(head + EXCHANGE_COLUMNS, static_cast<std::uint32_t>(d));
  StoreLe32(head + EXCHANGE_TOTAL, static_cast<std::uint32_t>(EXCHANGE_VALUES + bytes));
  StoreLe32(head + EXCHANGE_TYPE, EXCHANGE_F32);
  // Only the fields of the layout are written; the unused part keeps what it held.
  return block.Write(0, head, EXCHANGE_TYPE + 4) &&
         block.Write(EXCHANGE_VALUES, dataset.GetPoints(), bytes);
}

}  // namespace torven
