// Replacing files safely: what is refused, what keeps its inode, owner and links, and that no
// named temporary file is ever left.
#include "io/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "TempDir.h"
#include "io/SaveJournal.h"

using namespace torven;

namespace {

constexpr uid_t kNobody = 65534;

struct stat Stat(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

int FilesIn(const TempDir& dir) {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) n += !e.is_directory();
  return n;
}

// Runs save in a child process as the user nobody (when this is root) and returns its exit
// status: 0 when the save succeeded.
int SaveAsNobody(const std::function<bool()>& save) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
    _exit(save() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

}  // namespace

TEST(AtomicFile, TargetsThatAreNoRegularFileOrNotWritableAreRefused) {
  TempDir dir;
  const std::string pipe = dir / "pipe.dat";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const WriteResult r = WriteFileAtomically(pipe, "1 2\n");
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.message, "Cannot write " + pipe + ": not a regular file (a pipe or a device is not replaced)");
  EXPECT_TRUE(S_ISFIFO(Stat(pipe).st_mode));

  // A write-protected file, written by its owner (nobody, when the tests run as root: root
  // may write anything).
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const std::string prot = dir.Write("prot.dat", "old\n");
  if (geteuid() == 0) ASSERT_EQ(chown(prot.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(prot.c_str(), 0444), 0);
  EXPECT_EQ(SaveAsNobody([&] { return WriteFileAtomically(prot, "new\n").Ok(); }), 1);
  EXPECT_EQ(ReadFile(prot), "old\n");
  EXPECT_EQ(FilesIn(dir), 2);

  // A folder closed to the user is named.
  const std::string closed = dir / "closed";
  std::filesystem::create_directory(closed);
  ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
  const std::string inside = closed + "/x.dat";
  EXPECT_EQ(SaveAsNobody([&] {
              return WriteFileAtomically(inside, "1 2\n").message ==
                     "Cannot write " + inside + ": no file can be made in the folder " + closed +
                         "/ (Permission denied)";
            }),
            0);
}

TEST(AtomicFile, HardLinksOwnerAndGroupAreKept) {
  TempDir dir;
  const std::string a = dir.Write("a.dat", "old content, longer than the new one\n");
  const std::string b = dir / "b.dat";
  ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
  const ino_t inode = Stat(a).st_ino;
  ASSERT_TRUE(WriteFileAtomically(a, "new\n").Ok());
  EXPECT_EQ(ReadFile(b), "new\n");
  EXPECT_EQ(Stat(a).st_ino, inode);
  EXPECT_EQ(Stat(a).st_nlink, 2u);

  // A file of one link and this user's own is replaced by a rename (a new inode).
  const std::string own = dir.Write("own.dat", "old\n");
  const ino_t ownInode = Stat(own).st_ino;
  ASSERT_TRUE(WriteFileAtomically(own, "a longer new content\n").Ok());
  EXPECT_EQ(ReadFile(own), "a longer new content\n");
  EXPECT_NE(Stat(own).st_ino, ownInode);

  if (geteuid() != 0) GTEST_SKIP() << "needs root to save a file of another user";
  const std::string theirs = dir.Write("theirs.dat", "old\n");
  ASSERT_EQ(chown(theirs.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(theirs.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomically(theirs, "saved by root, a longer content\n").Ok());
  EXPECT_EQ(ReadFile(theirs), "saved by root, a longer content\n");
  EXPECT_EQ(Stat(theirs).st_uid, kNobody);
  EXPECT_EQ(Stat(theirs).st_gid, kNobody);
  EXPECT_EQ(Stat(theirs).st_mode & 07777, 0600u);
}

TEST(AtomicFile, LinksAreFollowedAsTheKernelWouldForAnOpen) {
  TempDir dir;
  // A dangling link of one's own: the file it names is made, the link stays.
  const std::string dangling = dir / "dangling.dat";
  ASSERT_EQ(symlink("made.dat", dangling.c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(dangling, "1 2\n").Ok());
  EXPECT_EQ(ReadFile(dir / "made.dat"), "1 2\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));

  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link of another user";
  // In a shared sticky folder (like /tmp), another user's link to a victim's file.
  const std::string shared = dir / "shared";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string victim = dir.Write("victim.dat", "secret\n");
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  const std::string planted = shared + "/out.dat";
  ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
  ASSERT_EQ(lchown(planted.c_str(), kNobody, kNobody), 0);
  const WriteResult r = WriteFileAtomically(planted, "overwritten\n");
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.message, "Cannot write " + planted +
                       ": a symbolic link of another user in a shared folder is not followed");
  EXPECT_EQ(ReadFile(victim), "secret\n");
  // One's own link there is followed.
  const std::string mine = shared + "/mine.dat";
  ASSERT_EQ(symlink(victim.c_str(), mine.c_str()), 0);
  EXPECT_TRUE(WriteFileAtomically(mine, "mine\n").Ok());
  EXPECT_EQ(ReadFile(victim), "mine\n");
}

TEST(AtomicFile, NoNamedTemporaryFileExistsWhileWriting) {
  TempDir dir;
  const std::string path = dir.Write("keep.dat", "old\n");
  {
    AtomicFile file(path);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write(std::string(100000, 'x')));
    // A process killed now would leave nothing behind: the new content has no name yet.
    EXPECT_EQ(FilesIn(dir), 1);
  }  // abandoned
  EXPECT_EQ(ReadFile(path), "old\n");
  EXPECT_EQ(FilesIn(dir), 1);
}

// A process killed while it overwrites a file in place (here by the file size limit's
// SIGXFSZ after 3 MB of 5) leaves the file half new, and the old content in a named copy
// beside it that the journal names once at the next start.
TEST(AtomicFile, AKilledInPlaceSaveLeavesTheOldContentNamed) {
  TempDir dir;
  const std::string state = dir / "state";
  ASSERT_EQ(setenv("XDG_STATE_HOME", state.c_str(), 1), 0);
  std::string old;
  while (old.size() < 100000) old += "precious data line\n";
  const std::string path = dir.Write("h.dat", old);
  ASSERT_EQ(link(path.c_str(), (dir / "h2.dat").c_str()), 0);
  const pid_t child = fork();
  if (child == 0) {
    AtomicFile file(path);
    if (!file.Open() || !file.Write(std::string(5 << 20, 'n'))) _exit(2);
    rlimit small{3 << 20, 3 << 20};
    setrlimit(RLIMIT_FSIZE, &small);
    file.Commit();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(ReadFile(path).substr(0, 10), "nnnnnnnnnn");
  const std::vector<LeftoverSave> left = TakeLeftoverSaves();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].target, path);
  EXPECT_EQ(left[0].backup.substr(0, path.size() + 5), path + ".old-");
  EXPECT_EQ(ReadFile(left[0].backup), old);
  EXPECT_EQ(DescribeLeftoverSave(left[0]), "A save of " + path +
                                               " was cut short: its old content is kept in " +
                                               left[0].backup + ".");
  EXPECT_TRUE(TakeLeftoverSaves().empty());  // told once
  // A save that ends leaves neither a copy nor a note.
  ASSERT_TRUE(WriteFileAtomically(path, "new\n").Ok());
  EXPECT_EQ(ReadFile(dir / "h2.dat"), "new\n");
  EXPECT_EQ(FilesIn(dir), 3);  // h.dat, h2.dat and the first save's copy
  EXPECT_TRUE(std::filesystem::is_empty(state + "/Torven/saves"));
  unsetenv("XDG_STATE_HOME");
}
