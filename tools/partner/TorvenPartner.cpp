// The partner's side of the exchange.
#include "TorvenPartner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/ExchangeBlock.h"
#include "io/ExchangeSocket.h"
#include "io/LittleEndian.h"

namespace torven {

namespace {
// Drives a window in another process over two channels: a shared memory block carries the data, a
// socket the short commands and their answers. Connect comes first; it makes the block, tells the
// window its key and checks that the block was attached. After that a call puts its arguments into
// the block and lets Command wait for the answer, so the block is not written again while a
// command is still being answered. Failures go through Fail, which fills the error text if the
// caller gave one.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}
}  // namespace

// Also cleans up after a Connect that stopped halfway, so each resource is tested before it is
// released. A valid m_shm means that this object created the name, and so it removes it.
TorvenPartner::~TorvenPartner() {
  if (m_fd >= 0) close(m_fd);
  if (m_block) munmap(m_block, m_size);
  if (m_shm >= 0) {
    close(m_shm);
    shm_unlink(m_name.c_str());
  }
}

bool TorvenPartner::Connect(const std::string& socketPath, std::size_t blockSize,
                            std::string* error) {
  // At least the area before the values, which PutText and Send clear and fill without testing the
  // size.
  m_size = std::max<std::size_t>(blockSize, EXCHANGE_VALUES);
  // A fresh key whose low half is not zero (the window would take a zero for a first half).
  for (int attempt = 0; attempt < 16 && m_shm < 0; ++attempt) {
    if (getrandom(&m_key, sizeof m_key, 0) != sizeof m_key) return Fail(error, "No random key");
    if ((m_key & 0xFFFF) == 0) continue;
    m_name = SharedBlockName(m_key);
    // O_EXCL refuses a name that already exists, and the loop then tries another key; mode 0600
    // keeps the block to the same user.
    m_shm = shm_open(m_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (m_shm < 0) return Fail(error, std::string("Cannot make a shared block: ") + std::strerror(errno));
  // A new block has length zero, and touching mapped pages beyond its end would raise SIGBUS.
  if (ftruncate(m_shm, static_cast<off_t>(m_size)) != 0)
    return Fail(error, std::string("Cannot size the shared block: ") + std::strerror(errno));
  void* p = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_shm, 0);
  if (p == MAP_FAILED) return Fail(error, std::string("Cannot map the block: ") + std::strerror(errno));
  // Stored only after the test, since MAP_FAILED is not null and the destructor would try to unmap
  // it.
  m_block = static_cast<std::uint8_t*>(p);
  m_fd = ConnectExchange(socketPath, error);
  if (m_fd < 0) return false;
  // One command carries 16 bits of the key, the low half first: 0x12345678 goes as 0x5678, then
  // 0x1234.
  if (!Command(150, static_cast<int>(m_key & 0xFFFF), error) ||
      !Command(150, static_cast<int>(m_key >> 16), error))
    return false;
  // The answers show only that the commands arrived; the identification in the block shows that
  // the window mapped this very block.
  if (std::memcmp(m_block, EXCHANGE_IDENTIFICATION, sizeof EXCHANGE_IDENTIFICATION) != 0)
    return Fail(error, "The window did not attach the block");
  return true;
}

bool TorvenPartner::Command(int id, int lParam, std::string* error) {
  std::uint8_t record[EXCHANGE_RECORD_SIZE];
  EncodeRecord({id, lParam}, record);
  // MSG_NOSIGNAL turns a closed connection into an error here instead of a SIGPIPE that would end
  // the process.
  if (send(m_fd, record, sizeof record, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof record))
    return Fail(error, std::string("Cannot send the command: ") + std::strerror(errno));
  std::uint8_t ack[4];
  std::size_t got = 0;
  // A stream may deliver the four bytes in pieces. The time limit applies to each wait, not to the
  // whole answer, and a wait broken by a signal starts again.
  while (got < sizeof ack) {
    pollfd p{m_fd, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return Fail(error, "No answer from the window for command " + std::to_string(id));
    const ssize_t n = recv(m_fd, ack + got, sizeof ack - got, 0);
    if (n <= 0) return Fail(error, "The window closed the connection");
    got += static_cast<std::size_t>(n);
  }
  // The answer repeats the command's number; another number means that the two sides are out of
  // step.
  if (static_cast<int>(LoadLe32(ack)) != id)
    return Fail(error, "The window answered " + std::to_string(LoadLe32(ack)) + " to " +
                           std::to_string(id));
  return true;
}

bool TorvenPartner::Extrema(double xmin, double ymin, double xmax, double ymax,
                            std::string* error) {
  const double values[4] = {xmin, ymin, xmax, ymax};
  // Four doubles from the block's first byte, both minima before both maxima.
  std::memcpy(m_block, values, sizeof values);
  return Command(30, 1, error);
}

bool TorvenPartner::Grid(int xTicks, int yTicks, std::string* error) {
  const std::int16_t ticks[2] = {static_cast<std::int16_t>(xTicks), static_cast<std::int16_t>(yTicks)};
  std::memcpy(m_block, ticks, sizeof ticks);
  return Command(33, 1, error);
}

bool TorvenPartner::Color(int red, int green, int blue, std::string* error) {
  // Red is the lowest byte: (255, 128, 0) gives 0x80FF. Only the low 8 bits of a part count, so
  // 256 becomes 0.
  StoreLe32(m_block, static_cast<std::uint32_t>((red & 0xFF) | ((green & 0xFF) << 8) |
                                                ((blue & 0xFF) << 16)));
  return Command(34, 1, error);
}

bool TorvenPartner::Aspect(double ratio, std::string* error) {
  std::memcpy(m_block, &ratio, sizeof ratio);
  return Command(48, 1, error);
}

bool TorvenPartner::PutText(const std::string& text, std::string* error) {
  // Leaves room for the closing zero; clearing the whole area first keeps the tail of a longer
  // earlier text from showing.
  if (text.size() > EXCHANGE_VALUES - 1) return Fail(error, "Text longer than 255 bytes");
  std::memset(m_block, 0, EXCHANGE_VALUES);
  std::memcpy(m_block, text.data(), text.size());
  return true;
}

bool TorvenPartner::Open(const std::string& path, std::string* error) {
  // A text that does not fit sends no command.
  return PutText(path, error) && Command(57601, 1, error);
}

bool TorvenPartner::Expression(const std::string& text, std::string* error) {
  return PutText(text, error) && Command(61, 1, error);
}

bool TorvenPartner::Send(const Dataset& dataset, std::string* error) {
  if (dataset.GetDimension() != 2) return Fail(error, "Only real datasets travel to the window");
  const std::size_t n = static_cast<std::size_t>(dataset.GetPointCount());
  if (n == 0 || n > 0xFFFF) return Fail(error, "A block carries 1 to 65535 rows");
  // A row is two floats, 8 bytes: 100 rows need 800 bytes after the text and count fields.
  if (EXCHANGE_VALUES + n * 8 > m_size) return Fail(error, "The block is too small");
  std::memset(m_block, 0, EXCHANGE_VALUES);
  const std::string& header = dataset.GetHeader();
  // A longer header is cut, and the zero left by the memset ends it.
  std::memcpy(m_block, header.data(), std::min(header.size(), EXCHANGE_TEXT_SIZE - 1));
  StoreLe32(m_block + EXCHANGE_ROWS, static_cast<std::uint32_t>(n));
  StoreLe32(m_block + EXCHANGE_COLUMNS, 2);
  StoreLe32(m_block + EXCHANGE_TYPE, EXCHANGE_F32);
  std::memcpy(m_block + EXCHANGE_VALUES, dataset.GetPoints(), n * 8);
  // The second command goes out only after the first was answered.
  return Command(151, 0, error) && Command(42, 0, error);
}

std::unique_ptr<Dataset> TorvenPartner::Get(std::string* error) {
  // A row count the window never writes tells that nothing came.
  StoreLe32(m_block + EXCHANGE_ROWS, 0xFFFFFFFF);
  if (!Command(152, 0, error)) return nullptr;
  const std::uint32_t rows = LoadLe32(m_block + EXCHANGE_ROWS);
  const std::uint32_t k = LoadLe32(m_block + EXCHANGE_COLUMNS);
  // The counts come from the block, so they are checked before anything is copied: 1000 rows of 3
  // floats need 12000 bytes. Widening rows first keeps the product from wrapping at 32 bits.
  if (rows == 0xFFFFFFFF || (k != 2 && k != 3) ||
      EXCHANGE_VALUES + static_cast<std::size_t>(rows) * k * 4 > m_size) {
    Fail(error, "No dataset came: the window has no active dataset, or it needs a larger "
                "block (" + std::to_string(m_size) + " bytes now)");
    return nullptr;
  }
  const char* text = reinterpret_cast<const char*>(m_block);
  // Stops at the field's end if no zero is found in it.
  const std::string header(text, strnlen(text, EXCHANGE_TEXT_SIZE));
  std::unique_ptr<Dataset> d;
  if (k == 2) d = std::make_unique<RealDataset>(static_cast<int>(rows), "Export", header);
  else d = std::make_unique<ComplexDataset>(static_cast<int>(rows), "Export", header);
  // A copy, so the dataset outlives the block's next use. The values bypass the dataset's own
  // methods, hence the extrema are computed afterwards.
  std::memcpy(d->GetPoints(), m_block + EXCHANGE_VALUES, static_cast<std::size_t>(rows) * k * 4);
  d->ComputeExtrema();
  return d;
}

}  // namespace torven
