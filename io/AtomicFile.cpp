// Replacing a file safely: write a temporary file beside it, then rename it over the target.
#include "io/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Fail(int error) {
  m_error = "Cannot write " + m_path + ": " + std::strerror(error);
  Discard();
  return false;
}

void AtomicFile::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
  m_tempPath.clear();
}

bool AtomicFile::Open() {
  if (m_path.empty()) return Fail(ENOENT);
  m_target = m_path;
  struct stat st;
  if (lstat(m_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replace the file the link names, not the link itself.
    char resolved[PATH_MAX];
    if (!realpath(m_path.c_str(), resolved)) return Fail(errno);
    m_target = resolved;
  }
  if (stat(m_target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(EISDIR);
  std::size_t slash = m_target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : m_target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
  std::string temp = folder + "." + base.substr(0, 200) + ".XXXXXX";
  m_fd = mkostemp(temp.data(), O_CLOEXEC);
  if (m_fd < 0) return Fail(errno);
  m_tempPath = temp;
  return true;
}

bool AtomicFile::Write(std::string_view bytes) {
  if (m_fd < 0) return false;
  while (!bytes.empty()) {
    ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool AtomicFile::Commit() {
  if (m_fd < 0) return false;
  // mkstemp makes the file private; give it the old file's mode, or the usual one.
  struct stat st;
  mode_t mode;
  if (stat(m_target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(m_fd, mode) != 0 || fsync(m_fd) != 0) return Fail(errno);
  int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) return Fail(errno);
  if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0) return Fail(errno);
  m_tempPath.clear();
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  AtomicFile file(path);
  if (file.Open() && file.Write(bytes) && file.Commit()) return true;
  if (error) *error = file.Error();
  return false;
}
