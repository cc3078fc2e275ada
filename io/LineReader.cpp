// Reads a text file line by line in large chunks, without copying lines.
#include "io/LineReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace torven {

namespace {
constexpr std::size_t kChunk = 1 << 20;
}

std::string OpenFailureReason(const std::string& path, int error) {
  struct stat st;
  if (error == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n > 0) return "a symbolic link to " + std::string(target, n) + ", which does not exist";
  }
  return std::strerror(error);
}

namespace {

// Whether a double quote that begins a field (at the line's start, or after a delimiter or a
// blank) is still open at the end of these bytes; "" inside it stands for a quote. Comment
// lines hold no fields.
bool OpensQuotedField(const char* s, std::size_t n) {
  if (!std::memchr(s, '"', n)) return false;
  std::size_t i = 0;
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < n && (s[i] == '#' || s[i] == '%' || s[i] == '!' || (s[i] == '/' && i + 1 < n && s[i + 1] == '/')))
    return false;
  bool open = false;
  char before = ',';  // the line's start begins a field
  for (i = 0; i < n; ++i) {
    const char c = s[i];
    if (open) {
      if (c == '"' && i + 1 < n && s[i + 1] == '"') ++i;
      else if (c == '"') open = false;
    } else if (c == '"' && (before == ',' || before == ';' || before == '\t' || before == ' ')) {
      open = true;
    }
    before = c;
  }
  return open;
}

}  // namespace

LineReader::~LineReader() { Close(); }

bool LineReader::Open(const std::string& path) {
  Close();
  m_cancelled = false;
  // Not blocking in open: a pipe without a writer would wait there beyond any cancel.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return false;
  }
  // A pipe is read once a writer has come (or has come and gone); a cancel ends the wait.
  for (pollfd p{fd, POLLIN, 0}; S_ISFIFO(st.st_mode) && poll(&p, 1, m_cancel ? 100 : -1) <= 0;) {
    if (m_cancel && m_cancel->load()) {
      ::close(fd);
      m_cancelled = true;
      errno = EINTR;
      return false;
    }
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  m_fd = fd;
  // A small regular file needs no more buffer than its size (the read that meets the end
  // still needs room for one more byte).
  std::size_t chunk = kChunk;
  if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) < chunk) chunk = st.st_size;
  // Past what is read, the buffer keeps the bytes that the line readers may look at.
  m_buffer.resize(chunk + LINE_MAX_CHARS + 2 + SIMPLE_LINE_SLACK);
  m_pos = m_end = 0;
  m_size = S_ISREG(st.st_mode) ? static_cast<unsigned long long>(st.st_size) : 0;
  m_bytesRead = m_start = m_limit = 0;
  m_eof = m_skipping = m_carriageReturnLines = m_firstChunkQuotes = false;
  m_firstFill = true;
  return true;
}

bool LineReader::OpenAt(const std::string& path, unsigned long long offset) {
  if (!Open(path)) return false;
  m_firstFill = false;  // the caller knows how the file ends its lines
  return SeekTo(offset);
}

bool LineReader::SeekTo(unsigned long long offset) {
  if (lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
  m_start = offset;
  m_bytesRead = 0;
  m_pos = m_end = 0;
  m_eof = m_skipping = false;
  return true;
}

void LineReader::SetLimit(unsigned long long offset) {
  m_limit = offset;
  // Bytes already buffered beyond the limit are given back: read again once it is lifted.
  const unsigned long long bufferEnd = m_start + m_bytesRead;
  const unsigned long long excess = offset < bufferEnd ? bufferEnd - offset : 0;
  if (excess > 0 && excess <= m_end - m_pos &&
      lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) >= 0) {
    m_end -= excess;
    m_bytesRead -= excess;
  }
}

void LineReader::LiftLimit() {
  if (m_limit != 0 && m_eof && !m_cancelled) m_eof = false;
  m_limit = 0;
}

void LineReader::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

void LineReader::Fill() {
  if (m_eof || m_fd < 0) return;
  std::size_t rest = m_end - m_pos;
  if (m_pos > 0 && rest > 0) std::memmove(m_buffer.data(), m_buffer.data() + m_pos, rest);
  m_pos = 0;
  m_end = rest;
  for (;;) {
    if (m_cancel) {
      if (m_cancel->load()) {
        m_eof = m_cancelled = true;
        return;
      }
      // A pipe that gives nothing for a while must not keep a cancel waiting.
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 100) == 0) continue;
    }
    std::size_t room = m_buffer.size() - SIMPLE_LINE_SLACK - m_end;
    if (m_limit != 0) {
      const unsigned long long at = m_start + m_bytesRead;
      if (at >= m_limit) {
        m_eof = true;  // the limit is taken as the end of the file
        return;
      }
      room = static_cast<std::size_t>(std::min<unsigned long long>(room, m_limit - at));
    }
    ssize_t n = ::read(m_fd, m_buffer.data() + m_end, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_eof = true;  // a read error ends the file as its end would
      return;
    }
    char* fresh = m_buffer.data() + m_end;
    m_end += static_cast<std::size_t>(n);
    m_bytesRead += static_cast<unsigned long long>(n);
    if (m_firstFill) {
      // A file whose first chunk holds carriage returns and no line feed ends its lines in
      // carriage returns alone (as old Macintosh programs write them).
      m_firstFill = false;
      // A byte order mark (UTF-8, as spreadsheets write it) is no part of the first line.
      if (m_start == 0 && n >= 3 && std::memcmp(fresh, "\xEF\xBB\xBF", 3) == 0) m_pos += 3;
      m_carriageReturnLines = !std::memchr(fresh, '\n', n) && std::memchr(fresh, '\r', n);
      m_firstChunkQuotes = std::memchr(fresh, '"', n) != nullptr;
    }
    if (m_carriageReturnLines)
      for (char* p = fresh; (p = static_cast<char*>(std::memchr(p, '\r', m_buffer.data() + m_end - p)));)
        *p++ = '\n';
    const char* data = m_buffer.data();
    m_hasComma = std::memchr(data, ',', m_end) != nullptr;
    m_hasTab = std::memchr(data, '\t', m_end) != nullptr;
    m_hasNul = std::memchr(data, '\0', m_end) != nullptr;
    return;
  }
}

bool LineReader::ReadLine(std::string_view& line) {
  for (;;) {
    char* start = m_buffer.data() + m_pos;
    std::size_t avail = m_end - m_pos;
    char* lf = avail ? static_cast<char*>(std::memchr(start, '\n', avail)) : nullptr;
    if (m_skipping) {
      if (lf) {
        m_pos += (lf - start) + 1;
        m_skipping = false;
        continue;
      }
      m_pos = m_end;
      if (m_eof) return false;
      Fill();
      continue;
    }
    std::size_t length;
    if (lf && OpensQuotedField(start, lf - start)) {
      // A quoted field that holds line feeds goes on over the next lines, within the reach of
      // the longest line; a quote that never closes leaves the lines as they are.
      char* end = lf;
      const char* const bufferEnd = m_buffer.data() + m_end;
      bool waiting = false;
      for (;;) {
        char* next = static_cast<char*>(std::memchr(end + 1, '\n', bufferEnd - (end + 1)));
        if (!next) {
          waiting = !m_eof;
          // The file's last line, without a line feed, may close it.
          if (m_eof && static_cast<std::size_t>(bufferEnd - start) <= LINE_MAX_CHARS &&
              !OpensQuotedField(start, bufferEnd - start))
            lf = nullptr;
          break;
        }
        if (static_cast<std::size_t>(next - start) > LINE_MAX_CHARS) break;
        end = next;
        if (!OpensQuotedField(start, end - start)) {
          lf = end;
          break;
        }
      }
      if (waiting && avail <= LINE_MAX_CHARS) {
        Fill();
        continue;
      }
    }
    if (lf) {
      length = lf - start;
      m_pos += length + 1;
      if (length > 0 && start[length - 1] == '\r') --length;
    } else if (avail > LINE_MAX_CHARS + 1) {
      // No line feed within reach of the limit: keep the head, skip to the next line feed.
      length = avail;
      m_pos = m_end;
      m_skipping = true;
    } else if (!m_eof) {
      Fill();
      continue;
    } else if (avail == 0) {
      return false;
    } else {
      length = avail;  // the last line, without a line feed
      m_pos = m_end;
    }
    if (length > LINE_MAX_CHARS) length = LINE_MAX_CHARS;
    // A NUL (a file written with a fixed width, a transfer that went wrong) is read as a blank.
    if (m_hasNul)
      for (char* nul = start; (nul = static_cast<char*>(std::memchr(nul, '\0', start + length - nul)));)
        *nul++ = ' ';
    line = std::string_view(start, length);
    return true;
  }
}

std::string_view LineReader::SimpleLines() const {
  if (m_hasComma || m_hasTab) return {};
  return WholeLines();
}

std::string_view LineReader::WholeLines() const {
  if (m_skipping || m_hasNul || m_pos >= m_end) return {};
  const char* start = m_buffer.data() + m_pos;
  const void* last = memrchr(start, '\n', m_end - m_pos);
  if (!last) return {};
  return std::string_view(start, static_cast<const char*>(last) - start + 1);
}

}  // namespace torven
