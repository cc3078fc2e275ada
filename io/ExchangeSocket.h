// The command channel of the exchange: a Unix domain socket that only this user can reach,
// carrying 8-byte records (command id, lParam; little-endian), each answered by the 4-byte
// command id once it has been handled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torven {

struct ExchangeRecord {
  std::int32_t id = 0;
  std::int32_t lParam = 0;
  bool operator==(const ExchangeRecord&) const = default;
};
constexpr std::size_t EXCHANGE_RECORD_SIZE = 8;

// "$XDG_RUNTIME_DIR/torven-<pid>.sock"; without that folder, the same name in a private
// folder "torven-<uid>" of the temporary directory (made 0700 when missing; refused when it
// is not a folder of this user's that only this user can enter). Empty, with *error set,
// when there is no such place.
std::string DefaultExchangeSocketPath(std::string* error);
// The same for the torven process pid (where a partner finds it).
std::string ExchangeSocketPathFor(int pid, std::string* error);

// The listening socket. The file is made 0600 and removed when the listener goes.
class ExchangeListener {
 public:
  ExchangeListener() = default;
  ~ExchangeListener();
  ExchangeListener(const ExchangeListener&) = delete;
  ExchangeListener& operator=(const ExchangeListener&) = delete;

  // Listens at path. A socket there that no process answers, and sockets of dead torven
  // processes beside it, are removed first; a live one, or another kind of file, is an error.
  bool Listen(const std::string& path, std::string* error);
  int Fd() const { return m_fd; }
  const std::string& Path() const { return m_path; }
  // The next waiting connection when its peer is this user: its descriptor (non-blocking);
  // -1 when none is waiting or the peer was refused (closed and reported on standard error).
  int Accept();

 private:
  int m_fd = -1;
  std::string m_path;
};

// One partner's connection: records are cut from what arrives; a record split across
// reads waits for its rest, and what is left when the peer closes is dropped.
class ExchangeConnection {
 public:
  explicit ExchangeConnection(int fd) : m_fd(fd) {}
  ~ExchangeConnection();
  ExchangeConnection(const ExchangeConnection&) = delete;
  ExchangeConnection& operator=(const ExchangeConnection&) = delete;

  int Fd() const { return m_fd; }
  // Reads what is waiting, appending at most max complete records; false once the peer has
  // closed (or the connection failed).
  bool ReadRecords(std::vector<ExchangeRecord>& out, std::size_t max);
  // The 4-byte acknowledgement; dropped when the peer does not take it at once.
  void Acknowledge(std::int32_t id);

 private:
  int m_fd;
  std::uint8_t m_partial[EXCHANGE_RECORD_SIZE] = {};
  std::size_t m_partialCount = 0;
};

// For partners: connects to the socket at path; the descriptor, or -1 with *error set.
int ConnectExchange(const std::string& path, std::string* error);
// Record encoding on the wire.
void EncodeRecord(const ExchangeRecord& record, std::uint8_t out[EXCHANGE_RECORD_SIZE]);

}  // namespace torven
