// Replacing a file safely: the new content is written whole beside the target first, then
// takes the target's place, so that a failed or interrupted save never costs the old file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "io/WriteResult.h"

namespace torven {

// The target is untouched until Commit succeeds; a failed or abandoned write leaves the old
// file as it was and no temporary file behind (the new content is written to an unnamed file
// where the filesystem has them, so not even a killed process leaves one).
//
// Only what an ordinary write could change is written: a symbolic link is followed as the
// kernel follows one for an open (not a link of another user in a shared sticky folder such
// as /tmp), a target that is no regular file (a pipe, a device) is refused, and so is one
// this user may not write. A file of one link that this user owns is replaced by a rename;
// a file with other hard links, or of another owner or group, keeps its inode: it is
// overwritten in place, after a copy of its old content was made beside it (named, on disk,
// and noted in the save journal) to restore it from: should the process be killed while
// overwriting, the copy stays and the next start names it.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path) : m_path(std::move(path)) {}
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Open();
  bool Write(std::string_view bytes);
  bool Commit();
  // What went wrong, naming the file: "Cannot write /a/b.dat: Permission denied".
  const std::string& Error() const { return m_error; }

 private:
  bool Fail(int error);
  bool FailWith(const std::string& reason);
  bool FailInFolder(int error);
  void Discard();
  bool ResolveTarget();
  bool OpenTemporary();
  bool LinkIntoPlace();
  bool OverwriteInPlace();

  std::string m_path;      // the target as given
  std::string m_target;    // the file that is finally written (links followed)
  std::string m_folder;    // the target's folder, ending in '/' (or empty for the current one)
  std::string m_tempPath;  // a named temporary file, when the filesystem has no unnamed ones
  std::string m_error;
  int m_fd = -1;
  off_t m_size = 0;        // bytes written
  bool m_exists = false;   // the target existed when opened
  struct {
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    nlink_t links = 0;
    dev_t device = 0;
    ino_t inode = 0;
  } m_old;
};

// Writes bytes to path through an AtomicFile.
WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace torven
