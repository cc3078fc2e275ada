// The exchange's Unix domain socket.
#include "io/ExchangeSocket.h"

#include "io/LittleEndian.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace torven {

namespace {

// Takes the reason from errno, so it has to be called before another system call can change that
// value; the callers here build the message first and close the descriptor afterwards.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

bool MakeAddress(const std::string& path, sockaddr_un& address, std::string* error) {
  address = {};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing NUL, so one exactly as long as sun_path is refused too. An
  // empty path would start with a NUL, which Linux takes for an abstract name and not a file.
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    if (error) *error = "Socket path too long: " + path;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether a process listens on the socket file at path.
bool Answers(const std::string& path) {
  std::string ignored;
  // A socket file outlives its process, so only a connect shows whether someone listens. The
  // connection is closed again with no record sent.
  const int fd = ConnectExchange(path, &ignored);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Sockets "torven-<pid>.sock" of this user in folder whose process no longer runs.
void RemoveStaleSockets(const std::filesystem::path& folder) {
  std::error_code ec;
  // A folder that cannot be opened, such as the empty parent of a bare file name, gives a loop
  // with no turns.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    int pid = 0;
    char rest[8] = {};
    // "torven-123.sock" gives pid 123 and rest ".sock". "torven-123.sock.bak" gives ".sock.b", cut
    // at the seven characters that fit in rest, and is skipped.
    if (std::sscanf(name.c_str(), "torven-%d%7s", &pid, rest) != 2 || std::strcmp(rest, ".sock") != 0)
      continue;
    struct stat st;
    if (lstat(entry.path().c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid())
      continue;
    // Signal 0 sends nothing and only tests for the process. ESRCH alone proves it gone, as EPERM
    // would mean that it exists; 0 and negative numbers would address process groups.
    if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) unlink(entry.path().c_str());
  }
}

}  // namespace

std::string DefaultExchangeSocketPath(std::string* error) {
  return ExchangeSocketPathFor(getpid(), error);
}

std::string ExchangeSocketPathFor(int pid, std::string* error) {
  const std::string file = "torven-" + std::to_string(pid) + ".sock";
  // A runtime folder that is missing or belongs to someone else is passed over without an error,
  // and the temporary directory is used.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    struct stat st;
    if (stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
      return std::string(runtime) + "/" + file;
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/torven-" + std::to_string(getuid());
  // An existing folder is accepted for now; the check below decides whether it may be used.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = Errno("Cannot make " + folder);
    return "";
  }
  struct stat st;
  // lstat keeps a symbolic link from passing as the folder it points to. The mask 077 finds any
  // permission of group or others: mode 0755 leaves 055 and is refused.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0) {
    if (error) *error = folder + " is not a private folder of this user";
    return "";
  }
  return folder + "/" + file;
}

ExchangeListener::~ExchangeListener() {
  // Without a successful Listen, no socket file belongs to this listener, so none is removed.
  if (m_fd < 0) return;
  close(m_fd);
  unlink(m_path.c_str());
}

bool ExchangeListener::Listen(const std::string& path, std::string* error) {
  sockaddr_un address;
  if (!MakeAddress(path, address, error)) return false;
  RemoveStaleSockets(std::filesystem::path(path).parent_path());
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      if (error) *error = path + " exists and is not a socket";
      return false;
    }
    if (Answers(path)) {
      if (error) *error = "Another program listens at " + path;
      return false;
    }
    unlink(path.c_str());  // left by a process that has ended
  }
  m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_fd < 0) {
    if (error) *error = Errno("Cannot make a socket");
    return false;
  }
  // Made 0600 from the start: nobody else may connect even for a moment.
  const mode_t old = umask(0177);
  const int bound = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // The mask belongs to the whole process, so it is put back as soon as bind has made the file.
  umask(old);
  if (bound != 0 || listen(m_fd, 16) != 0) {
    if (error) *error = Errno("Cannot listen at " + path);
    close(m_fd);
    m_fd = -1;
    return false;
  }
  m_path = path;
  return true;
}

int ExchangeListener::Accept() {
  // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
  // are given again.
  const int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return -1;
  ucred peer{};
  socklen_t length = sizeof peer;
  // The kernel supplies these credentials, so the check does not depend on anything the peer
  // sends.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
    std::fprintf(stderr, "torven: refused an exchange connection from uid %d (pid %d)\n",
                 static_cast<int>(peer.uid), static_cast<int>(peer.pid));
    close(fd);
    return -1;
  }
  return fd;
}

ExchangeConnection::~ExchangeConnection() { close(m_fd); }

bool ExchangeConnection::ReadRecords(std::vector<ExchangeRecord>& out, std::size_t max) {
  std::size_t taken = 0;
  while (taken < max) {
    std::uint8_t buffer[512];
    // Never more than the records still wanted: the rest stays in the socket.
    const std::size_t want =
        std::min(sizeof buffer, (max - taken) * EXCHANGE_RECORD_SIZE - m_partialCount);
    const ssize_t got = recv(m_fd, buffer, want, 0);
    if (got == 0) return false;
    // Nothing waiting, or an interrupted call, leaves the connection open; the partial record is
    // kept for the next call.
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    for (ssize_t i = 0; i < got; ++i) {
      m_partial[m_partialCount++] = buffer[i];
      if (m_partialCount < EXCHANGE_RECORD_SIZE) continue;
      out.push_back({static_cast<std::int32_t>(LoadLe32(m_partial)),
                     static_cast<std::int32_t>(LoadLe32(m_partial + 4))});
      ++taken;
      m_partialCount = 0;
    }
  }
  return true;
}

// MSG_NOSIGNAL makes sending to a closed peer fail quietly; otherwise SIGPIPE could end the
// process.
void ExchangeConnection::Acknowledge(std::int32_t id) {
  std::uint8_t bytes[4];
  StoreLe32(bytes, static_cast<std::uint32_t>(id));
  // A partner that does not read its acknowledgements never stalls the window.
  (void)send(m_fd, bytes, sizeof bytes, MSG_DONTWAIT | MSG_NOSIGNAL);
}

int ConnectExchange(const std::string& path, std::string* error) {
  sockaddr_un address;
  if (!MakeAddress(path, address, error)) return -1;
  // This descriptor blocks, unlike those from Accept, and the caller has to close it.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = Errno("Cannot make a socket");
    return -1;
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (error) *error = Errno("Cannot connect to " + path);
    close(fd);
    return -1;
  }
  return fd;
}

void EncodeRecord(const ExchangeRecord& record, std::uint8_t out[EXCHANGE_RECORD_SIZE]) {
  StoreLe32(out, static_cast<std::uint32_t>(record.id));
  StoreLe32(out + 4, static_cast<std::uint32_t>(record.lParam));
}

}  // namespace torven
