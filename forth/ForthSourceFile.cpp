// Reading a Forth source file so that an interrupt reaches every wait, in bounded lines.
#include "forth/ForthSourceFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace torven {

ForthSourceFile::~ForthSourceFile() {
  if (m_fd >= 0) ::close(m_fd);
}

bool ForthSourceFile::Wait(short events) {
  for (;;) {
    if (m_interrupt.load()) {
      m_interrupted = true;
      return false;
    }
    pollfd p{m_fd, events, 0};
    const int n = ::poll(&p, 1, 100);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // the read that follows says what is wrong
  }
}

bool ForthSourceFile::Open(const std::string& path) {
  // Not blocking in open: a pipe without a writer would wait there beyond any interrupt.
  m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (m_fd < 0) return false;
  struct stat st;
  if (fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(m_fd);
    m_fd = -1;
    errno = EISDIR;
    return false;
  }
  // A pipe is read once a writer has come (or has come and gone).
  if (S_ISFIFO(st.st_mode) && !Wait(POLLIN)) return false;
  const int flags = fcntl(m_fd, F_GETFL);
  if (flags >= 0) fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
  m_buffer.resize(1 << 16);
  return true;
}

bool ForthSourceFile::Adopt(int fd) {
  m_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (m_fd < 0) return false;
  m_buffer.resize(1 << 16);
  return true;
}

ForthSourceFile::int_type ForthSourceFile::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (m_fd < 0 || m_interrupted || m_error) return traits_type::eof();
  for (;;) {
    if (!Wait(POLLIN)) return traits_type::eof();
    const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) m_error = errno;
    if (n <= 0) return traits_type::eof();
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + n);
    return traits_type::to_int_type(*gptr());
  }
}

ForthLineRead ForthReadLine(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* source = in.rdbuf();
  bool any = false;
  for (;;) {
    const int c = source->sbumpc();
    if (c == std::char_traits<char>::eof()) return any ? ForthLineRead::Line : ForthLineRead::End;
    any = true;
    if (c == '\n') return ForthLineRead::Line;
    if (line.size() == FORTH_LINE_MAX) return ForthLineRead::TooLong;
    line += static_cast<char>(c);
  }
}

}  // namespace torven
