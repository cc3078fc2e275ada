// The journal of in-place saves: one small file a save, naming the target and its copy.
#include "io/SaveJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace torven {

namespace {

// Makes a relative path absolute by putting the working directory before it, since a note may be
// read later by a process started elsewhere. If getcwd fails, the path goes back as it came.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

// Creates each folder from the top down: for "/a/b" the search starts past the leading slash, so
// it makes "/a", then "/a/b" once no slash is left. EEXIST counts as success, so existing folders
// are passed over.
bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// A write may take only part of the bytes, so the loop goes on from where the last one stopped and
// repeats one interrupted by a signal.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// Gives an empty string when the file cannot be opened or its last path component is a symbolic
// link, and what was read so far when a read fails. No further read starts once 65536 bytes are
// held.
std::string ReadSmallFile(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[4096];
  for (ssize_t n; bytes.size() < 65536 && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string StateFolder() {
  // A relative value is passed over like an unset one.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
    return std::string(state) + "/Torven";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::string(home) + "/.local/state/Torven";
  return "";
}

std::string SaveJournalFolder() {
  const std::string state = StateFolder();
  return state.empty() ? "" : state + "/saves";
}

void SaveJournal::Begin(const std::string& target, const std::string& backup) {
  // One object keeps at most one note, so an earlier one is removed first.
  Done();
  const std::string folder = SaveJournalFolder();
  if (folder.empty() || !MakeFolders(folder)) return;
  thread_local std::mt19937_64 random{std::random_device{}()};
  // The note's name starts with the process's id: a note of a process still running is a
  // save under way, not a leftover.
  const std::string note = folder + "/" + std::to_string(getpid()) + "-" +
                           std::to_string(random() & 0xFFFFFFFFu) + ".save";
  const int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // Each path ends in a NUL, which no path can contain; TakeLeftoverSaves needs both to accept a
  // note, so one cut off midway is not reported.
  std::string text = Absolute(target);
  text += '\0';
  text += Absolute(backup);
  text += '\0';
  const bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    ::unlink(note.c_str());
    return;
  }
  // Set only once the note is written and synced; after a failure it stays empty and Done has
  // nothing to remove.
  m_note = note;
}

void SaveJournal::Done() {
  if (!m_note.empty()) ::unlink(m_note.c_str());
  m_note.clear();
}

std::vector<LeftoverSave> TakeLeftoverSaves() {
  std::vector<LeftoverSave> found;
  const std::string folder = SaveJournalFolder();
  DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
  if (!dir) return found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() < 6 || name.compare(name.size() - 5, 5, ".save") != 0) continue;
    // Conversion stops at the dash: "1234-567.save" gives 1234.
    const long pid = std::strtol(name.c_str(), nullptr, 10);
    // Signal 0 only tests whether the process exists, and EPERM means it does, under another user.
    // Notes with this process's own id count as leftovers, so the call belongs before its first
    // Begin.
    if (pid > 0 && pid != getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
      continue;  // its process still runs: a save under way
    const std::string note = folder + "/" + name;
    const std::string text = ReadSmallFile(note);
    const std::size_t end = text.find('\0');
    const std::size_t end2 = end == std::string::npos ? end : text.find('\0', end + 1);
    if (end2 != std::string::npos) {
      LeftoverSave save{text.substr(0, end), text.substr(end + 1, end2 - end - 1)};
      if (Exists(save.backup)) found.push_back(std::move(save));
    }
    ::unlink(note.c_str());
  }
  ::closedir(dir);
  return found;
}

std::string DescribeLeftoverSave(const LeftoverSave& save) {
  return "A save of " + save.target + " was cut short: its old content is kept in " +
         save.backup + ".";
}

}  // namespace torven
