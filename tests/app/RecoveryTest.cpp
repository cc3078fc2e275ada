// Recovery sessions: kept while work is unsaved, gone once it is saved, offered back after a
// crash (restored, discarded or left for later).
#include "app/Recovery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "ScriptedServices.h"
#include "TempDir.h"
#include "app/CommandTable.h"
#include "app/PlotWindow.h"

using namespace torven;

namespace {

// A process id no process has (beyond the kernel's largest).
constexpr int kGone = 4194305;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace

TEST(Recovery, KeptWhileWorkIsUnsavedAndOfferedBackAfterACrash) {
  TempDir dir;
  setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);  // a folder of this test's own
  ScriptedServices services;
  const std::string own = OwnRecoveryPath();
  ASSERT_FALSE(own.empty());
  {
    PlotWindow w(services, {dir.Write("u.dat", "0 1\n1 4\n2 9\n")});
    std::remove(own.c_str());
    services.answers = {"Y=2*Y"};
    w.OnCommand(ID_MATH_EXPRESSION);
    ASSERT_TRUE(w.HasUnsavedWork());
    ASSERT_EQ(w.AutoSave().message, "");
    ASSERT_TRUE(Exists(own));
    EXPECT_TRUE(LeftRecoveries().empty());  // this process runs: its own is not left
    // A crash: the session stays under the id of a process that is gone.
    std::filesystem::rename(own, RecoveryPath(kGone, 1, "0123abcd"));
  }
  ASSERT_EQ(LeftRecoveries(), std::vector<std::string>{RecoveryPath(kGone, 1, "0123abcd")});

  // Later: kept for the next start, nothing changed.
  PlotWindow later(services, {});
  services.actions = {[](FakeControls&) { return kDialogCancel; }};
  EXPECT_TRUE(later.OfferRecovery());
  EXPECT_EQ(services.dialogs.back(), "RecoverDialog");
  EXPECT_EQ(later.GetWorkspace().GetCount(), 0);
  EXPECT_TRUE(Exists(RecoveryPath(kGone, 1, "0123abcd")));

  // Restore: the work is back, unsaved, and the session it came from is gone.
  PlotWindow w(services, {});
  services.actions = {[](FakeControls&) { return kDialogOk; }};
  EXPECT_TRUE(w.OfferRecovery());
  ASSERT_EQ(w.GetWorkspace().GetCount(), 1);
  EXPECT_EQ(w.GetWorkspace().GetAt(0)->GetPoints()[5], 18.0f);
  EXPECT_TRUE(w.HasUnsavedData());
  EXPECT_FALSE(Exists(RecoveryPath(kGone, 1, "0123abcd")));
  EXPECT_FALSE(w.OfferRecovery());  // nothing left

  // Saved as a session: the window's recovery session goes at the next round.
  ASSERT_EQ(w.AutoSave().message, "");
  EXPECT_TRUE(Exists(own));
  services.saveFiles = {dir / "kept.tvs"};
  w.OnCommand(ID_FILE_SAVE_SESSION);
  EXPECT_FALSE(w.HasUnsavedWork());
  ASSERT_EQ(w.AutoSave().message, "");
  EXPECT_FALSE(Exists(own));

  // Discard: the left session goes, nothing restored.
  services.answers = {"Y=3*Y"};
  w.OnCommand(ID_MATH_EXPRESSION);
  ASSERT_EQ(w.AutoSave().message, "");
  std::filesystem::rename(own, RecoveryPath(kGone, 1, "0123abcd"));
  PlotWindow discarding(services, {});
  services.actions = {[](FakeControls&) { return kVerifyNo; }};
  EXPECT_TRUE(discarding.OfferRecovery());
  EXPECT_EQ(discarding.GetWorkspace().GetCount(), 0);
  EXPECT_FALSE(Exists(RecoveryPath(kGone, 1, "0123abcd")));
  w.EndCleanly();
  EXPECT_FALSE(Exists(own));
}

// A process given the id of one that crashed (as containers do) neither takes its session for
// its own nor hides it: every session not this process's, whose process is gone, is offered.
TEST(Recovery, ASessionOfAnotherProcessWithThisIdIsOfferedAndOneThatFailsIsKept) {
  TempDir dir;
  setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  ScriptedServices services;
  const std::string sameId = RecoveryPath(getpid(), 1, "feedf00d");
  const std::string older = std::filesystem::path(OwnRecoveryPath()).parent_path() /
                            ("recovery-" + std::to_string(getpid()) + ".tvs");
  {
    PlotWindow w(services, {dir.Write("u.dat", "0 1\n1 4\n")});
    services.answers = {"Y=2*Y"};
    w.OnCommand(ID_MATH_EXPRESSION);
    ASSERT_EQ(w.AutoSave().message, "");
    std::filesystem::copy_file(OwnRecoveryPath(), sameId);
    std::filesystem::copy_file(OwnRecoveryPath(), older);
    EXPECT_EQ(LeftRecoveries().size(), 2u);  // not this process's own
    w.EndCleanly();
  }
  // Not a session at all: the restore fails, says why, and the file stays for another try.
  dir.Write("garbage", "not a session");
  std::filesystem::copy_file(dir / "garbage", RecoveryPath(kGone, 7, "00000000"));
  std::filesystem::last_write_time(RecoveryPath(kGone, 7, "00000000"), std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  PlotWindow w(services, {});
  services.actions = {[](FakeControls&) { return kDialogOk; }};
  EXPECT_TRUE(w.OfferRecovery());
  ASSERT_FALSE(services.boxes.empty());
  EXPECT_TRUE(Exists(RecoveryPath(kGone, 7, "00000000")));
  EXPECT_EQ(w.GetWorkspace().GetCount(), 0);
  // No to the broken one, then Yes to the next: the work of the process with this id is back.
  services.actions = {[](FakeControls&) { return kVerifyNo; }, [](FakeControls&) { return kDialogOk; }};
  EXPECT_TRUE(w.OfferRecovery());
  EXPECT_FALSE(Exists(RecoveryPath(kGone, 7, "00000000")));
  ASSERT_EQ(w.GetWorkspace().GetCount(), 1);
  EXPECT_EQ(w.GetWorkspace().GetAt(0)->GetPoints()[3], 8.0f);
  EXPECT_EQ(LeftRecoveries().size(), 1u);  // the other waits for the next start
  for (const std::string& path : LeftRecoveries()) std::remove(path.c_str());
  w.EndCleanly();
}
