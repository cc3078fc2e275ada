// Sessions through the window: every setting changed by its command comes back, and the
// window draws the same picture from the file.
#include "app/Session.h"

#include <gtest/gtest.h>

#include "ScriptedServices.h"
#include "TempDir.h"
#include "app/CommandTable.h"
#include "app/PlotWindow.h"
#include "plot/PlotState.h"
#include "plot/RecordingSurface.h"

using namespace torven;

namespace {

// Paints into a new recorder at a fixed size, so two results differ only if the window draws
// differently.
std::vector<std::string> Drawing(PlotWindow& w) {
  RecordingSurface surface;
  w.OnPaint(surface, {0, 0, 640, 480});
  return surface.Calls();
}

}  // namespace

TEST(Session, EverySettingAndTheHistoryComeBackAndDrawTheSamePicture) {
  TempDir dir;
  ScriptedServices services;
  const std::string data = dir.Write("u.dat", "0 1 0.1\n1 4 0.2\n2 9 0.1\n3 16 0.3\n");
  PlotWindow w(services, {});
  CommandContext& context = w;
  // Queued before the file is opened, since an Input dialog that finds no answer is cancelled.
  services.answers = {"1 2 3e"};
  w.OpenFile(data);
  // Every setting away from its default, each through its command.
  const std::pair<int, const char*> steps[] = {
      {ID_DATA_DUPLICATE, ""},
      {ID_MATH_EXPRESSION, "Y=sqrt(X)"},
      {ID_PLOT_TITLES, "Current; t / s; I / \\muA; U^2 / V^2"},
      {ID_PLOT_LEGEND, "outside right"},
      {ID_PLOT_TICKS, "rounded"},
      {ID_PLOT_STYLE, "DejaVu Sans; 11; 2; 5"},
      {ID_PLOT_PANELS, "2; 1"},
      {ID_PLOT_AXES, "right log"},
      {ID_SYMBOL_ERROR_BARS, "off"},
  };
  for (const auto& [id, answer] : steps) {
    // Replaces the whole queue, so an answer that one command did not use cannot slip into the
    // next one's dialog.
    services.answers = {answer};
    w.OnCommand(id);
    // The message is built only on failure, when boxes has an entry, so back() is not called on an
    // empty vector.
    EXPECT_TRUE(services.boxes.empty()) << answer << ": " << services.boxes.back();
  }
  w.OnCommand(ID_SYMBOL_POINT);
  w.Plot().PushView(VIEW_CARTESIAN, {0.5f, 2.5f, 1, 10});
  w.Plot().PushView(VIEW_CARTESIAN, {1, 2, 2, 5});
  // Two pushes on top of the first view make three; Back moves from index 2 to 1, so the file has
  // to keep a position that is neither end of the history.
  w.Plot().Back();
  context.FitReport() = "a fit's report";
  const SessionSettings before = SettingsOf(w.Plot(), w.GetWorkspace(), context.FitReport());
  const std::vector<std::string> picture = Drawing(w);

  services.saveFiles = {dir / "s.tvs"};
  w.OnCommand(ID_FILE_SAVE_SESSION_AS);
  EXPECT_EQ(services.panes[0], "Session saved to " + (dir / "s.tvs") + ": 2 datasets");
  EXPECT_EQ(context.SessionPath(), dir / "s.tvs");
  // Empties the window first, so that what is compared below can only come from the file.
  w.OnCommand(ID_FILE_NEW);
  EXPECT_EQ(w.GetWorkspace().GetCount(), 0);
  w.OpenFile(dir / "s.tvs");
  ASSERT_EQ(w.GetWorkspace().GetCount(), 2);
  EXPECT_EQ(SettingsOf(w.Plot(), w.GetWorkspace(), context.FitReport()), before);
  EXPECT_EQ(w.Plot().ViewCount(), 3);
  EXPECT_EQ(w.Plot().CurrentIndex(), 1);
  EXPECT_EQ(w.GetWorkspace().GetAt(0)->Errors().yLow.size(), 4u);
  EXPECT_EQ(Drawing(w), picture);
  EXPECT_FALSE(w.HasUnsavedData());

  // Ctrl+S saves to the session's own file without asking.
  w.OnCommand(ID_DATA_DUPLICATE);
  // Save As left its filter here. AskSaveFile sets it on each call, so a text that stays empty
  // shows that no dialog was opened.
  services.saveFilters.clear();
  w.OnCommand(ID_FILE_SAVE_SESSION);
  EXPECT_EQ(services.saveFilters, "");
  // The two datasets read back plus the duplicate just made.
  EXPECT_EQ(services.panes[0], "Session saved to " + (dir / "s.tvs") + ": 3 datasets");
}

TEST(Session, ASessionThatCannotBeReadChangesNothing) {
  TempDir dir;
  ScriptedServices services;
  PlotWindow w(services, {});
  w.OpenFile(dir.Write("a.dat", "1 2\n3 4\n"));
  const std::string bad = dir.Write("bad.tvs", "not a session");
  w.OpenFile(bad);
  ASSERT_FALSE(services.boxes.empty());
  EXPECT_EQ(services.boxes.back(), "Cannot open " + bad + ": not an HDF5 file");
  EXPECT_EQ(w.GetWorkspace().GetCount(), 1);
  // An empty path shows that the failed open did not adopt bad.tvs as the file to save to.
  EXPECT_EQ(static_cast<CommandContext&>(w).SessionPath(), "");
}

TEST(Session, FileNewForgetsTheSessionFileSoSaveSessionAsks) {
  TempDir dir;
  ScriptedServices services;
  PlotWindow w(services, {});
  w.OpenFile(dir.Write("a.dat", "1 2\n3 4\n"));
  services.saveFiles = {dir / "work.tvs"};
  w.OnCommand(ID_FILE_SAVE_SESSION_AS);
  // The bytes are kept to show later that the file was not rewritten.
  const std::string saved = ReadFile(dir / "work.tvs");
  w.OnCommand(ID_FILE_NEW);
  services.answers = {"0,10,1"};
  w.OnCommand(ID_MATH_TEMPLATE);
  ASSERT_EQ(w.GetWorkspace().GetCount(), 1);
  // Ctrl+S now asks for a file (none given: nothing written), and work.tvs stays as it was.
  services.saveFilters.clear();
  // Save As used up the only queued file name, so this dialog is cancelled; the filter it leaves
  // proves that it was asked.
  w.OnCommand(ID_FILE_SAVE_SESSION);
  EXPECT_EQ(services.saveFilters, SESSION_FILTER);
  EXPECT_EQ(ReadFile(dir / "work.tvs"), saved);
}
