// Replacing a file safely: new content complete beside the target, then in its place.
#include "io/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "io/SaveJournal.h"

namespace torven {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit for following links

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all of bytes at offset; false with errno set.
bool WriteAllAt(int fd, const char* bytes, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// Copies size bytes from one file to another, both from their start; false with errno set.
bool CopyContent(int from, int to, off_t size) {
  std::vector<char> buffer(std::size_t(1) << 20);
  for (off_t at = 0; at < size;) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    if (!WriteAllAt(to, buffer.data(), static_cast<std::size_t>(n), at)) return false;
    at += n;
  }
  return ::ftruncate(to, size) == 0;
}

// An unnamed file in folder (O_TMPFILE), or -1 with errno set when there are none there.
int OpenUnnamed(const std::string& folder, mode_t mode) {
  return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

// Gives the unnamed file fd the name path; false with errno set (EEXIST when path exists).
bool LinkUnnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A name for a temporary file beside the target that nothing else uses yet.
std::string TemporaryName(const std::string& folder, const std::string& base) {
  thread_local std::mt19937_64 random{std::random_device{}()};  // no state shared between threads
  char suffix[20];
  std::snprintf(suffix, sizeof suffix, ".%012llx",
                static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  return folder + "." + base.substr(0, 200) + suffix;
}

// The name of a copy of target's old content: beside it, and plain to see.
std::string BackupName(const std::string& target) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".old-%08llx",
                static_cast<unsigned long long>(random() & 0xFFFFFFFFull));
  return target + suffix;
}

// Makes the names in folder durable (a new file's name is in the folder, not the file).
bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

mode_t DefaultMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Fail(int error) { return FailWith(std::strerror(error)); }

bool AtomicFile::FailWith(const std::string& reason) {
  m_error = "Cannot write " + m_path + ": " + reason;
  Discard();
  return false;
}

bool AtomicFile::FailInFolder(int error) {
  // A file is made beside the target first: a folder closed to this user is what to name.
  if (error == EACCES || error == EPERM || error == EROFS)
    return FailWith("no file can be made in the folder " + (m_folder.empty() ? "." : m_folder) +
                    " (" + std::strerror(error) + ")");
  return Fail(error);
}

void AtomicFile::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
  m_tempPath.clear();
}

bool AtomicFile::ResolveTarget() {
  std::string path = m_path;
  for (int hop = 0;; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return Fail(errno);
      m_target = path;  // a new file (also at the end of a dangling link)
      m_exists = false;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      m_target = path;
      m_exists = true;
      break;
    }
    if (hop == kMaxLinks) return Fail(ELOOP);
    // The rule the kernel applies to opens (protected symlinks): in a sticky folder that
    // everybody may write, a link is followed only when it is the user's own or the
    // folder owner's. Checked here since the link is followed here, not by the kernel.
    const std::string folder = FolderOf(path);
    struct stat dir;
    if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) return Fail(errno);
    if ((dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH) && st.st_uid != geteuid() &&
        st.st_uid != dir.st_uid)
      return FailWith("a symbolic link of another user in a shared folder is not followed");
    std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size() - 1);
    if (n < 0) return Fail(errno);
    const std::string to(link.data(), static_cast<std::size_t>(n));
    path = !to.empty() && to[0] == '/' ? to : folder + to;
  }
  struct stat st;
  if (::stat(m_target.c_str(), &st) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(st.st_mode)) return FailWith("not a regular file (a pipe or a device is not replaced)");
  // Only what an ordinary write may change: a write-protected file stays as it is.
  if (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
  m_old = {st.st_mode & 07777, st.st_uid, st.st_gid, st.st_nlink, st.st_dev, st.st_ino};
  return true;
}

bool AtomicFile::OpenTemporary() {
  const mode_t mode = m_exists ? m_old.mode : DefaultMode();
  m_fd = OpenUnnamed(m_folder, mode & 0777);
  if (m_fd >= 0) return true;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return FailInFolder(errno);
  // No unnamed files on this filesystem: a named one, removed on any failure.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = TemporaryName(m_folder, BaseOf(m_target));
    m_fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
      m_tempPath = temp;
      return true;
    }
    if (errno != EEXIST) return FailInFolder(errno);
  }
  return Fail(EEXIST);
}

bool AtomicFile::Open() {
  if (m_path.empty()) return Fail(ENOENT);
  if (!ResolveTarget()) return false;
  m_folder = FolderOf(m_target);
  m_size = 0;
  return OpenTemporary();
}

bool AtomicFile::Write(std::string_view bytes) {
  if (m_fd < 0) return false;
  if (!WriteAllAt(m_fd, bytes.data(), bytes.size(), m_size)) return Fail(errno);
  m_size += static_cast<off_t>(bytes.size());
  return true;
}

bool AtomicFile::LinkIntoPlace() {
  if (m_tempPath.empty() && !m_exists && LinkUnnamed(m_fd, m_target)) return true;
  if (m_tempPath.empty() && !m_exists && errno != EEXIST) return false;
  // Replacing: under a temporary name first, then renamed over the target in one step.
  std::string named = m_tempPath;
  if (named.empty()) {
    for (int attempt = 0; attempt < 100 && named.empty(); ++attempt) {
      const std::string candidate = TemporaryName(m_folder, BaseOf(m_target));
      if (LinkUnnamed(m_fd, candidate)) named = candidate;
      else if (errno != EEXIST) return false;
    }
    if (named.empty()) return false;
    m_tempPath = named;  // removed by Discard should the rename fail
  }
  if (::rename(named.c_str(), m_target.c_str()) != 0) return false;
  m_tempPath.clear();
  return true;
}

bool AtomicFile::OverwriteInPlace() {
  const int target = ::open(m_target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (target < 0) return Fail(errno);
  struct stat st;
  if (fstat(target, &st) != 0 || st.st_dev != m_old.device || st.st_ino != m_old.inode) {
    ::close(target);
    return FailWith("the file was replaced while it was being saved");
  }
  // The old content, copied first into a named file beside the target and kept on disk
  // until the new content is complete: a process killed halfway leaves it to be found (the
  // save journal names it at the next start).
  std::string backupName;
  int saved = -1;
  for (int attempt = 0; attempt < 100 && saved < 0; ++attempt) {
    backupName = BackupName(m_target);
    saved = ::open(backupName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (saved < 0 && errno != EEXIST) break;
  }
  if (saved < 0) {
    const int error = errno;
    ::close(target);
    return FailWith(std::string("no copy of its old content can be kept beside it (") +
                    std::strerror(error) + "), so it is not overwritten in place");
  }
  SaveJournal journal;
  auto finish = [&](bool ok, int error) {
    ::close(target);
    ::close(saved);
    if (!backupName.empty()) ::unlink(backupName.c_str());
    journal.Done();
    return ok ? true : Fail(error);
  };
  if (!CopyContent(target, saved, st.st_size) || ::fsync(saved) != 0 || !SyncFolder(m_folder))
    return finish(false, errno);
  journal.Begin(m_target, backupName);
  // Room for the new content is taken before a byte of the old one changes.
  if (m_size > st.st_size && ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, m_size) != 0 &&
      errno != EOPNOTSUPP)
    return finish(false, errno);
  if (CopyContent(m_fd, target, m_size) && ::fsync(target) == 0) return finish(true, 0);
  const int error = errno;
  if (CopyContent(saved, target, st.st_size) && ::fsync(target) == 0) return finish(false, error);
  // Neither the new nor the old content could be written back: the copy stays where it is.
  const std::string rescue = backupName;
  backupName.clear();
  ::close(target);
  ::close(saved);
  Fail(error);
  m_error += "; the old content is in " + rescue;
  return false;
}

bool AtomicFile::Commit() {
  if (m_fd < 0) return false;
  if (::fsync(m_fd) != 0) return Fail(errno);
  bool inPlace = false;
  if (m_exists) {
    // Renaming would make this user the owner and split hard links: such files keep their
    // inode. A group that differs is kept when the user may give it.
    inPlace = m_old.links > 1 || m_old.uid != geteuid();
    if (!inPlace && m_old.gid != getegid() && ::fchown(m_fd, static_cast<uid_t>(-1), m_old.gid) != 0)
      inPlace = true;
    if (!inPlace && ::fchmod(m_fd, m_old.mode) != 0) return Fail(errno);
  } else if (!m_tempPath.empty() && ::fchmod(m_fd, DefaultMode()) != 0) {
    return Fail(errno);
  }
  if (inPlace) {
    const bool ok = OverwriteInPlace();
    Discard();
    return ok;
  }
  if (!LinkIntoPlace()) return Fail(errno);
  Discard();
  return true;
}

WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  if (file.Open() && file.Write(bytes) && file.Commit()) return {};
  return WriteFailure(file.Error());
}

}  // namespace torven
