// The plot window's logic with scripted services: start-up, File New, opening files of
// every kind, column choice, painting and the mouse readout.
#include "app/PlotWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ScriptedServices.h"
#include "Hdf5TestFile.h"
#include "TempDir.h"
#include "app/CommandTable.h"
#include "app/FileCommands.h"
#include "app/Session.h"
#include "forth/ForthVm.h"
#include "io/FileName.h"
#include "plot/RecordingSurface.h"

using namespace torven;

namespace {

class PlotWindowTest : public ::testing::Test {
 protected:
  std::unique_ptr<PlotWindow> Start(std::vector<std::string> arguments = {}) {
    return std::make_unique<PlotWindow>(m_services, std::move(arguments));
  }
  TempDir m_dir;
  ScriptedServices m_services;
};

}  // namespace

TEST_F(PlotWindowTest, StartsEmptyAndFileNewClearsEverything) {
  auto w = Start();
  EXPECT_EQ(m_services.panes[0], "Workspace cleared.");
  EXPECT_EQ(m_services.panes.count(1), 0u);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 0);
  w->OpenFile(m_dir.Write("a.dat", "1 2\n3 4\n"));
  w->GetWorkspace().GetSaveOptions().m_delimiter = SaveOptions::DELIMIT_COMMA;
  w->OnCommand(ID_FILE_NEW);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 0);
  EXPECT_EQ(w->Plot().List().Count(), 0);
  EXPECT_EQ(w->GetWorkspace().GetSaveOptions(), SaveOptions{});
  EXPECT_EQ(m_services.panes[0], "Workspace cleared.");
}

TEST_F(PlotWindowTest, ACommandIsEnabledExactlyWhenTheWindowHandlesIt) {
  auto w = Start();
  for (const CommandInfo& c : Commands()) {
    const bool byPlatform = c.id == ID_APP_EXIT;  // the window system closes the window
    EXPECT_EQ(w->HasHandler(c.id), c.handled && !byPlatform) << c.idName;
  }
  EXPECT_FALSE(w->HasHandler(0));
  EXPECT_FALSE(w->HasHandler(99999));
}

TEST_F(PlotWindowTest, CommandLineNamesOpenInOrder) {
  std::string a = m_dir.Write("a.dat", "1 2\n3 4\n"), b = m_dir.Write("b.dat", "0 -5\n10 5\n");
  auto w = Start({a + "," + b});
  ASSERT_EQ(w->GetWorkspace().GetCount(), 2);
  EXPECT_EQ(w->GetWorkspace().GetAt(0)->GetName(), [&] {
    std::string u = a;
    for (char& c : u) c = static_cast<char>(std::toupper(c));
    return u;
  }());
  EXPECT_EQ(w->Plot().List().Count(), 2);
  EXPECT_EQ(w->Plot().CurrentWindow(), (std::array<float, 4>{0, 10, -5, 5}));
  EXPECT_EQ(SplitCommandLine({"x,y", "p q", "\tz\n"}),
            (std::vector<std::string>{"x", "y", "p q", "z"}));
  // A name that exists stays whole (also when ".dat" makes it one).
  const std::string commas = m_dir.Write("run,2024.dat", "1 2\n");
  const std::string stem = commas.substr(0, commas.size() - 4);
  EXPECT_EQ(SplitCommandLine({commas, stem, m_dir / "a,b"}),
            (std::vector<std::string>{commas, stem, m_dir / "a", "b"}));
}

TEST_F(PlotWindowTest, DataFilesNamesMessagesAndColumns) {
  auto w = Start();
  ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
  m_dir.Write("data1.dat", "1 2\n3 4\n5 6\n");
  w->OpenFile("data1");  // opened as data1.dat, named in upper case
  ASSERT_EQ(w->GetWorkspace().GetCount(), 1);
  EXPECT_EQ(w->GetWorkspace().GetAt(0)->GetName(), "DATA1.dat");
  EXPECT_EQ(m_services.panes[0], "3 points read from DATA1.dat");
  ASSERT_FALSE(m_services.progressShown.empty());  // reading told how far it had come
  EXPECT_EQ(m_services.progressShown.back(), 1.0);

  // The box texts first, then the file and why.
  w->OpenFile("missing.dat");
  const std::string empty = m_dir.Write("empty.dat", "\n\n");
  w->OpenFile(empty);
  EXPECT_EQ(m_services.boxes,
            (std::vector<std::string>{
                "Cannot open input file.\nmissing.dat: No such file or directory",
                "Cannot find first line of data in file.\n" + empty +
                    ": it is empty or holds only blank lines"}));

  std::string four = m_dir.Write("four.dat", "1 2 3 4\n5 6 7 8\n");
  m_services.answers = {"3 1"};
  w->OpenFile(four);
  EXPECT_EQ(m_services.prompts.back(), "File contains  4 columns\nSelect columns to load:");
  Dataset* made = w->GetWorkspace().GetAt(1);
  EXPECT_EQ(made->GetPoints()[0], 3.0f);
  EXPECT_EQ(made->GetPoints()[1], 1.0f);
  EXPECT_EQ(w->Plot().ActiveDataset(), made);

  m_services.answers = {""};
  w->OpenFile(four);
  EXPECT_EQ(m_services.boxes.back(),
            "Cannot find first line of data in file.\n" + four + ": no columns were chosen");
  // Column numbers beyond any count name no column (and are no undefined conversion).
  for (const char* typed : {"2147483648 1", "1e30 2", "-5 1", "2 0"}) {
    m_services.answers = {typed};
    w->OpenFile(four);
    EXPECT_EQ(m_services.boxes.back(), "Cannot find first line of data in file.\n" + four +
                                           ": it has columns 1 to 4 (0 first for the row number as x)")
        << typed;
  }
  EXPECT_EQ(w->GetWorkspace().GetCount(), 2);
  // x and two y columns: two datasets, both plotted, the first active.
  m_services.answers = {"1 2 3"};
  w->OpenFile(four);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 4);
  EXPECT_EQ(m_services.panes[0], "2 points read from " + UpperCase(four) + " into 2 datasets");
  EXPECT_EQ(w->Plot().ActiveDataset(), w->GetWorkspace().GetAt(2));
  EXPECT_EQ(w->Plot().ActiveDataset()->GetName(), UpperCase(four) + ": column 2");
  EXPECT_EQ(w->Plot().List().Count(), 4);
  w->OnCommand(ID_FILE_OPEN, 1);  // the partner's, before attachment: nothing
  EXPECT_EQ(w->GetWorkspace().GetCount(), 4);
}

TEST_F(PlotWindowTest, TheImportDialogChoosesLayoutAndColumns) {
  auto w = Start();
  m_services.offersImportDialog = true;
  const std::string file = m_dir.Write("m.csv", "Zeit;Spannung;Strom\n0,5;0,25;1\n1,5;0,75;2\n");
  // The user keeps the semicolons and decimal commas and takes x and the third column.
  m_services.actions.push_back([](FakeControls& c) {
    EXPECT_EQ(c.GetText(kImportTable).substr(0, 11), "1: Zeit\t2: ");
    c.Type(kImportColumns, "1 3");
    return kDialogOk;
  });
  w->OpenFile(file);
  ASSERT_EQ(w->GetWorkspace().GetCount(), 1);
  const float* p = w->GetWorkspace().GetAt(0)->GetPoints();
  EXPECT_EQ(std::vector<float>(p, p + 4), (std::vector<float>{0.5f, 1, 1.5f, 2}));
  EXPECT_TRUE(m_services.prompts.empty());  // no typed question besides the dialog
  // Cancel reads nothing and says so, without a box.
  w->OpenFile(file);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 1);
  EXPECT_EQ(m_services.panes[0], "Nothing read from " + file + ".");
  EXPECT_TRUE(m_services.boxes.empty());
  // A plain two-column file needs no dialog.
  w->OpenFile(m_dir.Write("plain.dat", "1 2\n3 4\n"));
  EXPECT_EQ(w->GetWorkspace().GetCount(), 2);
  EXPECT_EQ(m_services.dialogs, (std::vector<std::string>{"ImportDialog", "ImportDialog"}));
}

TEST_F(PlotWindowTest, Hdf5ArraysAreChosenInTheDialogOrByTheTypedQuestion) {
  auto w = Start();
  const std::string file = MakeHdf5File(m_dir);
  // Without the dialog (batch, partner): the typed question lists the arrays.
  m_services.answers = {"/g/sub/table 3 1"};
  w->OpenFile(file);
  ASSERT_EQ(w->GetWorkspace().GetCount(), 1);
  EXPECT_EQ(m_services.prompts.back(),
            "File holds 3 numeric arrays:\n/g/pair  3 x 2\n/g/sub/table  4 x 3\n/time  3 x 1\n"
            "Select an array and columns to load:");
  EXPECT_EQ(w->GetWorkspace().GetAt(0)->GetPoints()[0], 100.0f);
  EXPECT_EQ(m_services.panes[0], "4 points read from " + UpperCase(file) + ": /g/sub/table");
  // In the window: the array dialog, its table and a first choice filled in.
  m_services.offersImportDialog = true;
  m_services.actions.push_back([](FakeControls& c) {
    EXPECT_EQ(c.GetText(kArraysTable),
              "Array\tRows\tColumns\n/g/pair\t3\t2\n/g/sub/table\t4\t3\n/time\t3\t1");
    EXPECT_EQ(c.GetText(kArraysChoice), "/g/pair 1 2");
    c.Type(kArraysChoice, "/time");
    return kDialogOk;
  });
  w->OpenFile(file);
  ASSERT_EQ(w->GetWorkspace().GetCount(), 2);
  EXPECT_EQ(w->GetWorkspace().GetAt(1)->GetPoints()[1], 0.5f);
  EXPECT_EQ(m_services.dialogs.back(), "ArrayImportDialog");
}

TEST_F(PlotWindowTest, FileOpenAsksForAFile) {
  auto w = Start();
  m_services.files = {m_dir.Write("c.dat", "1 1\n2 2\n")};
  w->OnCommand(ID_FILE_OPEN);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 1);
  EXPECT_EQ(m_services.openFilters, OPEN_FILTERS);
  w->OnCommand(ID_FILE_OPEN);  // Cancel
  EXPECT_EQ(w->GetWorkspace().GetCount(), 1);
}

TEST_F(PlotWindowTest, WorkspaceFiles) {
  auto w = Start();
  w->OpenFile(std::string(TORVEN_SOURCE_DIR) + "/examples/workspace.tvw");
  ASSERT_EQ(w->GetWorkspace().GetCount(), 3);
  ASSERT_EQ(w->Plot().List().Count(), 3);
  EXPECT_EQ(w->Plot().List().At(0)->m_symbol, SYMBOL_LINE);
  EXPECT_EQ(w->Plot().List().At(1)->m_symbol, SYMBOL_POINT);
  EXPECT_EQ(w->Plot().List().At(2)->m_symbol, SYMBOL_LINE_POINT);
  w->OpenFile(m_dir.Write("bad.TVW", "not a workspace"));
  EXPECT_EQ(m_services.boxes, (std::vector<std::string>{"TVW FILE CORRUPT"}));
  std::filesystem::create_directory(m_dir / "x.tvw.d");
  w->OpenFile(m_dir.Write("x.tvw.d/plain.dat", "1 2\n"));  // ".TVW" in a folder name
  EXPECT_EQ(m_services.boxes.size(), 2u);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 3);
}

TEST_F(PlotWindowTest, ForthFilesReportFailuresAndWriteToTheScriptStream) {
  auto w = Start();
  w->OpenFile(m_dir.Write("hello.4th", ".\" hi\" 6 7 * ."));
  EXPECT_EQ(m_services.output.str(), "hi42 ");
  EXPECT_TRUE(m_services.boxes.empty());
  w->OpenFile(m_dir.Write("typo.4TH", "\nDUPP"));
  w->OpenFile(m_dir.Write("div.4th", ": HALF 0 / ;\n1 HALF"));
  EXPECT_EQ(m_services.boxes,
            (std::vector<std::string>{
                "Forth Compiler error 11: unknown word DUPP (" + (m_dir / "typo.4TH") + " line 2)",
                "Forth VM error 4: division by zero in HALF (" + (m_dir / "div.4th") + " line 1)"}));
  // Text typed in the console is "input", its failures told below its output; a stopped run
  // is no error.
  m_services.boxes.clear();
  m_services.output.str("");
  EXPECT_EQ(w->RunForthText("1 .\n2 0 MOD"), FORTH_DIVISION_BY_ZERO);
  EXPECT_TRUE(m_services.boxes.empty());
  EXPECT_EQ(m_services.output.str(), "1 \nForth VM error 4: division by zero (input line 2)\n");
  EXPECT_EQ(m_services.panes[0], "Forth VM error 4: division by zero (input line 2)");
  m_services.boxes.clear();
  m_services.stopAtOnce = true;
  EXPECT_EQ(w->RunForthText(": F BEGIN AGAIN ; F"), FORTH_INTERRUPTED);
  m_services.stopAtOnce = false;
  EXPECT_TRUE(m_services.boxes.empty());
  EXPECT_EQ(m_services.panes[0], "Stopped.");
}

TEST_F(PlotWindowTest, PaintingReadoutAndDisabledCommands) {
  auto w = Start({m_dir.Write("p.dat", "-1 -1\n1 1\n")});
  RecordingSurface surface;
  w->OnPaint(surface, {0, 0, 640, 480}, true);
  EXPECT_TRUE(surface.Calls().empty());
  w->OnPaint(surface, {0, 0, 640, 480});
  EXPECT_FALSE(surface.Calls("TextOut").empty());
  EXPECT_EQ(surface.Calls("PaintRegion").size(), 1u);  // the active item's disc
  w->OnMouseMove(84, 32);
  EXPECT_EQ(m_services.panes[1], "-1.000");
  EXPECT_EQ(m_services.panes[2], " 1.000");
  EXPECT_TRUE(w->HasHandler(ID_FILE_NEW));
  EXPECT_FALSE(w->HasHandler(12345));
  w->OnCommand(12345);  // no such command: nothing happens
  w->OnCommand(CommandForKey(AcceleratorKey::F1, 0));
  EXPECT_EQ(m_services.dialogs, (std::vector<std::string>{"AboutBox"}));
}

// Files that cannot be read say why in their own terms: a link names its missing target, an
// HDF5 file speaks of arrays, not of lines.
// A typed column answer may begin with "skip N": the data starts after N lines.
TEST_F(PlotWindowTest, ATypedAnswerSaysWhereTheDataStarts) {
  auto w = Start({});
  m_services.answers = {"skip 2 1 3"};
  w->OpenFile(m_dir.Write("s.dat", "9 9 9\n8 8 8\n1 10 100\n2 20 200\n"));
  ASSERT_EQ(w->GetWorkspace().GetCount(), 1);
  const Dataset* d = w->GetWorkspace().GetAt(0);
  EXPECT_EQ(std::vector<float>(d->GetPoints(), d->GetPoints() + 4), (std::vector<float>{1, 100, 2, 200}));
  EXPECT_EQ(d->GetHeader(), "9 9 9\n8 8 8\n");
}

TEST_F(PlotWindowTest, RefusedFilesSayWhyInTheirOwnTerms) {
  auto w = Start({});
  const std::string link = m_dir / "dangling.dat";
  ASSERT_EQ(symlink("missing.dat", link.c_str()), 0);
  const std::string fake = m_dir.Write("fake.h5", "1 2\n");
  w->OpenFile(link);
  w->OpenFile(fake);
  EXPECT_EQ(m_services.boxes,
            (std::vector<std::string>{
                "Cannot open input file.\n" + link +
                    ": a symbolic link to missing.dat, which does not exist",
                "Nothing read from " + fake + ": it is no HDF5 file"}));
}

TEST_F(PlotWindowTest, ExpressionCommandMessagesAndRefit) {
  auto w = Start({m_dir.Write("e.dat", "1 10\n2 20\n0 30\n")});
  m_services.answers = {"Y=Y*2"};
  w->OnCommand(ID_MATH_EXPRESSION);
  EXPECT_EQ(m_services.prompts.back().substr(0, 27), "Enter the math expression:\n");
  EXPECT_EQ(w->Plot().ViewAt(0)->m_window, (std::array<float, 4>{0, 2, 20, 60}));
  ASSERT_FALSE(m_services.progressShown.empty());  // the formula told how far it had come
  EXPECT_EQ(m_services.progressShown.back(), 1.0);
  m_services.answers = {"Y=(1"};
  w->OnCommand(ID_MATH_EXPRESSION);
  m_services.answers = {"Y=Y/X"};
  w->OnCommand(ID_MATH_EXPRESSION);
  EXPECT_EQ(m_services.boxes, (std::vector<std::string>{"Expression Compiler Error 1 at column 3: "
                                                        "this '(' is never closed\nY=(1\n  ^",
                                                        "Execution Error: 4: division by zero "
                                                        "at point 3 (x = 0)"}));
  EXPECT_EQ(w->Plot().ActiveDataset()->GetPoints()[1], 20.0f);  // changed before the stop
  std::size_t boxes = m_services.boxes.size();
  w->OnCommand(ID_MATH_EXPRESSION);      // Cancel
  w->OnCommand(ID_MATH_EXPRESSION, 1);   // the partner's, before attachment
  m_services.answers = {""};
  w->OnCommand(ID_MATH_EXPRESSION);      // empty
  EXPECT_EQ(m_services.boxes.size(), boxes);

  // The longest expression (255 characters) runs whole; one more character is refused.
  m_services.answers = {"Y=Y" + std::string(249, ' ') + "*10"};
  w->OnCommand(ID_MATH_EXPRESSION);
  EXPECT_EQ(w->Plot().ActiveDataset()->GetPoints()[1], 200.0f);
  m_services.answers = {"Y=Y" + std::string(250, ' ') + "*10"};
  w->OnCommand(ID_MATH_EXPRESSION);
  EXPECT_EQ(m_services.boxes.back(), "Expression Compiler Error 1: longer than 255 characters");
  EXPECT_EQ(w->Plot().ActiveDataset()->GetPoints()[1], 200.0f);
}

TEST_F(PlotWindowTest, ViewCommands) {
  auto w = Start({m_dir.Write("v.dat", "0 -1\n10 1\n")});
  // Extrema: typed as xmin, ymin, xmax, ymax; unfilled slots keep the current window.
  struct Case {
    const char* answer;
    std::array<float, 4> window;
  } cases[] = {
      {"0,10", {0, 10, 10, 1}},
      {",,5", {0, 5, -1, 1}},
      {"   ", {0, 10, -1, 1}},
      {"8 7 2 3", {8, 2, 7, 3}},  // passed on unchecked
  };
  for (const Case& c : cases) {
    w->OnCommand(ID_VIEW_FORWARD);  // from the newest view back to home
    while (w->Plot().CurrentIndex() != 0) w->OnCommand(ID_VIEW_FORWARD);
    m_services.answers = {c.answer};
    int views = w->Plot().ViewCount();
    w->OnCommand(ID_PLOT_EXTREMA);
    EXPECT_EQ(m_services.offered.back(), "0, -1, 10, 1");  // the view shown, to edit
    EXPECT_EQ(w->Plot().ViewCount(), views + 1) << c.answer;
    EXPECT_EQ(w->Plot().CurrentWindow(), c.window) << c.answer;
  }
  m_services.answers = {""};
  int views = w->Plot().ViewCount();
  w->OnCommand(ID_PLOT_EXTREMA);  // empty: nothing
  EXPECT_EQ(w->Plot().ViewCount(), views);

  // Aspect: 0.1 to 10 accepted, the first number of the answer.
  m_services.answers = {"0.05", "10", "2 3"};
  w->OnCommand(ID_VIEW_ASPECT);
  EXPECT_EQ(m_services.boxes, (std::vector<std::string>{"Illegal aspect ratio"}));
  EXPECT_EQ(m_services.prompts.back().substr(0, 23), "Current aspect ratio = ");
  w->OnCommand(ID_VIEW_ASPECT);
  w->OnCommand(ID_VIEW_ASPECT);
  RecordingSurface surface;
  w->OnPaint(surface, {0, 0, 2000, 2000});
  EXPECT_NEAR(w->Plot().CurrentAspect(), 2.0f, 0.01f);  // "2 3" set 2 (whole pixels)

  // Back, Forward and Esc through the history.
  w->OnCommand(ID_VIEW_BACK);
  int at = w->Plot().CurrentIndex();
  w->OnCommand(ID_UNDO_ZOOM);
  EXPECT_EQ(w->Plot().CurrentIndex(), at - 1);
  while (w->Plot().CurrentIndex() != 0) w->OnCommand(ID_UNDO_ZOOM);
  views = w->Plot().ViewCount();
  w->OnCommand(ID_UNDO_ZOOM);  // at home: nothing
  EXPECT_EQ(w->Plot().ViewCount(), views);
  w->OnCommand(ID_VIEW_POLAR);
  EXPECT_TRUE(w->Plot().CurrentView()->IsPolar());
  w->OnCommand(ID_VIEW_CARTESIAN);
  EXPECT_FALSE(w->Plot().CurrentView()->IsPolar());
}

TEST_F(PlotWindowTest, PickDropGridColourAndSymbols) {
  auto w = Start();
  w->OnCommand(ID_PLOT_PICK);
  EXPECT_EQ(m_services.boxes, (std::vector<std::string>{"There are no datasets in the database."}));
  w->OpenFile(m_dir.Write("p.dat", "1 1\n2 2\n"));
  m_services.actions = {[](FakeControls& c) {
    c.m_selection[kPickList] = 0;
    return kDialogOk;
  }};
  w->OnCommand(ID_PLOT_PICK);  // plotted a second time, with its own selector
  EXPECT_EQ(w->Plot().List().Count(), 2);
  w->OnCommand(ID_PLOT_PICK);  // Cancel
  EXPECT_EQ(w->Plot().List().Count(), 2);

  m_services.colors = {Rgb(0, 0, 0), Rgb(10, 20, 30)};
  Color before = w->Plot().List().Active()->m_color;
  w->OnCommand(ID_PLOT_COLOR);  // black changes nothing
  EXPECT_EQ(w->Plot().List().Active()->m_color, before);
  w->OnCommand(ID_PLOT_COLOR);
  EXPECT_EQ(w->Plot().List().Active()->m_color, Rgb(10, 20, 30));
  // The dialog opens at the dataset's colour.
  EXPECT_EQ(m_services.colorAskedAt, (std::vector<Color>{before, before}));

  w->OnCommand(ID_SYMBOL_STICK);
  EXPECT_EQ(w->Plot().List().Active()->m_symbol, SYMBOL_STICK);
  w->OnCommand(ID_SYMBOL_TOGGLE);
  EXPECT_EQ(w->Plot().List().Active()->m_symbol, SYMBOL_LINE);

  m_services.actions = {[](FakeControls& c) {
    c.Type(kGridXticks, "4");
    c.Type(kGridYticks, "6");
    return kDialogOk;
  }};
  w->OnCommand(ID_PLOT_GRID);
  int nx, ny;
  w->Plot().GetGrid().GetTicks(nx, ny);
  EXPECT_EQ(nx, 4);
  EXPECT_EQ(ny, 6);

  w->OnCommand(ID_PLOT_DROP);
  w->OnCommand(ID_PLOT_DROP);
  EXPECT_EQ(w->Plot().List().Count(), 0);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 1);  // the dataset stays
  w->OnCommand(ID_SYMBOL_TOGGLE);             // nothing plotted: nothing changes
}

TEST_F(PlotWindowTest, EnabledMeansTheWindowHasAHandlerAndEveryKeyReachesOne) {
  auto w = Start();
  for (const CommandInfo& c : Commands()) {
    // Exit belongs to the window system; every other handled command is the window's.
    EXPECT_EQ(w->HasHandler(c.id), c.handled && c.id != ID_APP_EXIT) << c.idName;
  }
  for (const Accelerator& a : Accelerators())
    EXPECT_TRUE(w->HasHandler(a.id) || a.id == ID_APP_EXIT) << a.id;
  for (const MenuEntry& e : MenuBar())
    if (e.id != 0) EXPECT_NE(FindCommand(e.id), nullptr) << e.label;
}

TEST_F(PlotWindowTest, WheelPanArrowsAndHomeAddOneViewAGesture) {
  auto w = Start({m_dir.Write("n.dat", "0 0\n10 10\n")});
  RecordingSurface screen;
  w->OnPaint(screen, {0, 0, 640, 480});
  const Rect r = w->Plot().CurrentView()->m_rect;
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const int views = w->Plot().ViewCount();
  // Three wheel steps are one view; the pause ends the gesture, the next step adds another.
  for (int i = 0; i < 3; ++i) w->OnWheel(cx, cy, 1, ZoomAxes::Both);
  EXPECT_EQ(w->Plot().ViewCount(), views + 1);
  const auto zoomed = w->Plot().CurrentWindow();
  EXPECT_NEAR(zoomed[1] - zoomed[0], 10 * std::pow(0.85, 3), 1e-4);
  w->EndGesture();
  w->OnWheel(cx, cy, -1, ZoomAxes::X);
  EXPECT_EQ(w->Plot().ViewCount(), views + 2);
  // Back, Forward and Esc keep their meaning: Esc drops the last gesture's view.
  w->OnCommand(ID_UNDO_ZOOM);
  EXPECT_EQ(w->Plot().CurrentWindow(), zoomed);
  // A pan drag: one view, moved as the pointer goes, and a click ends nothing else.
  w->OnPanStart(cx, cy);
  w->OnMouseMove(cx + 10, cy);
  w->OnMouseMove(cx + 20, cy - 5);
  w->OnPanEnd();
  EXPECT_EQ(w->Plot().ViewCount(), views + 2);
  const auto panned = w->Plot().CurrentWindow();
  const double perPixel = (zoomed[1] - zoomed[0]) / (r.right - r.left);
  EXPECT_NEAR(panned[0], zoomed[0] - 20 * perPixel, 1e-4);
  // Arrow keys: a tenth of the view a press, one view for the burst; the readout follows the
  // view under the pointer that stays where the pan left it.
  const std::string before = m_services.panes[1];
  w->OnArrowKey(1, 0);
  EXPECT_NE(m_services.panes[1], before);
  w->OnArrowKey(1, 0);
  EXPECT_EQ(w->Plot().ViewCount(), views + 3);
  EXPECT_NEAR(w->Plot().CurrentWindow()[0], panned[0] + 0.2 * (panned[1] - panned[0]), 1e-4);
  // Home: all data again, as a step of the history that Back returns from.
  const auto arrowed = w->Plot().CurrentWindow();
  w->OnCommand(ID_VIEW_HOME);
  EXPECT_EQ(w->Plot().ViewCount(), views + 4);
  EXPECT_EQ(w->Plot().CurrentWindow(), (std::array<float, 4>{0, 10, 0, 10}));
  w->OnCommand(ID_VIEW_BACK);
  EXPECT_EQ(w->Plot().CurrentWindow(), arrowed);
}

TEST_F(PlotWindowTest, TitleToolTipAndTheQuestionBeforeUnsavedDataGoes) {
  const std::string file = m_dir.Write("t.dat", "0 0\n1 1\n");
  auto w = Start({file});
  RecordingSurface screen;
  w->OnPaint(screen, {0, 0, 640, 480});
  EXPECT_EQ(m_services.title, "t.dat \u2014 Torven");
  const Rect circle = w->Plot().List().RegionAt(0).box;
  w->OnMouseMove((circle.left + circle.right) / 2, (circle.top + circle.bottom) / 2);
  EXPECT_EQ(m_services.toolTip, UpperCase(file) + ": 2 points");
  w->OnMouseMove(0, 0);
  EXPECT_EQ(m_services.toolTip, "");

  // Read from a file: File New asks nothing. A formula's result is unsaved.
  m_services.asksBeforeDiscarding = true;
  w->OnCommand(ID_FILE_NEW);
  EXPECT_TRUE(m_services.dialogs.empty());
  w->OpenFile(file);
  m_services.answers = {"Y=2*X"};
  w->OnCommand(ID_MATH_EXPRESSION);
  EXPECT_TRUE(w->HasUnsavedData());
  // Cancel keeps everything; the partner and a window that does not ask never ask.
  w->OnCommand(ID_FILE_NEW);
  EXPECT_EQ(m_services.dialogs.back(), "UnsavedDialog");
  EXPECT_EQ(w->GetWorkspace().GetCount(), 1);
  // Save: the session is written, then the workspace cleared.
  m_services.actions = {[](FakeControls&) { return kDialogOk; }};
  m_services.saveFiles = {m_dir / "kept.tvs"};
  w->OnCommand(ID_FILE_NEW);
  EXPECT_EQ(m_services.saveFilters, SESSION_FILTER);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 0);
  w->OpenFile(m_dir / "kept.tvs");
  EXPECT_EQ(w->GetWorkspace().GetAt(0)->GetPoints()[3], 2.0f);
  EXPECT_FALSE(w->HasUnsavedData());
  // Discard; and a dataset saved whole as a data file is saved.
  m_services.answers = {"Y=3*X"};
  w->OnCommand(ID_MATH_EXPRESSION);
  m_services.actions = {[](FakeControls&) { return kVerifyNo; }};
  m_services.dialogs.clear();
  w->OnCommand(ID_FILE_NEW);
  EXPECT_EQ(m_services.dialogs, std::vector<std::string>{"UnsavedDialog"});
  EXPECT_EQ(w->GetWorkspace().GetCount(), 0);
  w->OpenFile(file);
  m_services.answers = {"Y=3*X"};
  w->OnCommand(ID_MATH_EXPRESSION);
  m_services.saveFiles = {m_dir / "three.dat"};
  w->OnCommand(ID_FILE_SAVE);
  EXPECT_FALSE(w->HasUnsavedData());
  w->OnPaint(screen, {0, 0, 640, 480});
  EXPECT_EQ(m_services.title, "three.dat \u2014 Torven");
  m_services.answers = {"Y=4*X"};
  w->OnCommand(ID_MATH_EXPRESSION);
  m_services.dialogs.clear();
  w->OnCommand(ID_FILE_NEW, 1);
  EXPECT_TRUE(m_services.dialogs.empty());
  EXPECT_EQ(w->GetWorkspace().GetCount(), 0);
}

TEST_F(PlotWindowTest, TicksTitlesAndLegendStayForEveryView) {
  auto w = Start({m_dir.Write("s.dat", "0 -1\n1.26 1\n")});
  m_services.answers = {"Rounded", "Sine; time (s); volts", "bottom left"};
  w->OnCommand(ID_PLOT_TICKS);
  w->OnCommand(ID_PLOT_TITLES);
  w->OnCommand(ID_PLOT_LEGEND);
  EXPECT_EQ(m_services.prompts[0], "Ticks (equal or rounded):");
  w->OnCommand(ID_VIEW_CARTESIAN);  // a new view: the settings stay
  EXPECT_NE(dynamic_cast<RoundedGrid*>(&w->Plot().GetGrid()), nullptr);
  EXPECT_EQ(w->Plot().Titles().x, "time (s)");
  EXPECT_EQ(w->Plot().Legend(), LegendCorner::BottomLeft);
  RecordingSurface screen;
  w->OnPaint(screen, {0, 0, 640, 480});
  std::vector<std::string> texts;
  for (const std::string& call : screen.Calls("TextOut"))
    texts.push_back(call.substr(call.find(' ', call.find(' ', 8) + 1) + 1));
  for (const std::string& expected :
       std::vector<std::string>{"Sine", "time (s)", "volts", UpperCase(m_dir / "s.dat"), "0.2"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  // The titles' answer starts from the present ones; bad answers change nothing.
  m_services.answers = {"diagonal", "middle"};
  w->OnCommand(ID_PLOT_TICKS);
  EXPECT_EQ(m_services.boxes.back(),
            "Ticks takes equal (divisions of the view) or rounded (1, 2, 5 x 10^n)");
  w->OnCommand(ID_PLOT_LEGEND);
  EXPECT_EQ(m_services.boxes.back(),
            "Legend takes best, top right, top left, bottom right, bottom left, outside right or none");
  EXPECT_EQ(w->Plot().Legend(), LegendCorner::BottomLeft);
  w->OnCommand(ID_PLOT_TITLES);  // no answer left: Cancel
  EXPECT_EQ(m_services.prompts.back(), "Title; x axis title; y axis title; right y axis title:");
  EXPECT_EQ(w->Plot().Titles().title, "Sine");
}

TEST_F(PlotWindowTest, StyleSetsTheTextAndTheDatasetsLookOfTheWholePlot) {
  auto w = Start({m_dir.Write("s.dat", "0 -1\n1.26 1\n")});
  m_services.fonts = {"DejaVu Sans", "Liberation Sans", "Noto Serif"};
  for (const char* bad : {"DejaVu Sans; 11; 2", "; 11; 2; auto", "DejaVu Sans; 3; 2; auto",
                          "DejaVu Sans; 11; 0; auto", "DejaVu Sans; 11; 2; 31", "DejaVu Sans; 1x; 2; 4"}) {
    m_services.answers = {bad};
    w->OnCommand(ID_PLOT_STYLE);
    EXPECT_EQ(m_services.boxes.back(),
              "Style takes a font; a size of 4 to 72 points; a line width of 1 to 10; a marker "
              "size of 1 to 30 or auto")
        << bad;
  }
  m_services.answers = {"Nosuch Mono; 10; 1; auto"};
  w->OnCommand(ID_PLOT_STYLE);
  EXPECT_EQ(m_services.boxes.back(), "The font Nosuch Mono is not installed");
  EXPECT_EQ(w->Plot().Style(), PlotStyle{});
  EXPECT_EQ(m_services.prompts.back(),
            "Font (Courier New, DejaVu Sans, Liberation Sans, ...); size in points; line width; "
            "marker size (auto or pixels):");
  EXPECT_EQ(m_services.offered.back(), "Courier New; 10; 1; auto");

  m_services.answers = {"DejaVu Sans; 11.5; 2; 5", "Sine; time (s); volts"};
  w->OnCommand(ID_PLOT_STYLE);
  w->OnCommand(ID_PLOT_TITLES);
  EXPECT_EQ(w->Plot().Style(), (PlotStyle{"DejaVu Sans", 115, 2, 5}));
  m_services.answers = {"y.dat"};
  w->OpenFile(m_dir.Write("y.dat", "0 0\n1 1\n"));  // a dataset plotted later takes it too
  for (int i = 0; i < w->Plot().List().Count(); ++i) {
    EXPECT_EQ(w->Plot().List().At(i)->m_penWidth, 2);
    EXPECT_EQ(w->Plot().List().At(i)->m_markerSize, 5);
  }
  RecordingSurface screen;
  w->OnPaint(screen, {0, 0, 640, 480});
  const auto calls = screen.Calls();
  // The y title turned along the axis, left of the labels; the title clear of the circles.
  const auto turned = std::find(calls.begin(), calls.end(), "SelectFont 115 DejaVu Sans angle 900");
  ASSERT_NE(turned, calls.end());
  ASSERT_TRUE(turned + 1 != calls.end() && (turned + 1)->starts_with("TextOut"));
  EXPECT_TRUE((turned + 1)->ends_with(" volts")) << *(turned + 1);
  const Rect r = w->Plot().CurrentView()->m_rect;
  int x = 0, y = 0;
  std::sscanf((turned + 1)->c_str(), "TextOut %d %d", &x, &y);
  EXPECT_LT(x, r.left - 10 * 7);
  EXPECT_GT(y, r.top);
  EXPECT_LE(y, r.bottom);
  for (const std::string& call : screen.Calls("TextOut"))
    if (call.ends_with(" Sine")) {
      std::sscanf(call.c_str(), "TextOut %d %d", &x, &y);
      EXPECT_GE(y, kSelectorHeight);
    }
  EXPECT_FALSE(screen.Calls("SelectFont 115 DejaVu Sans").empty());
  w->OnCommand(ID_FILE_NEW, 1);
  EXPECT_EQ(w->Plot().Style().face, "DejaVu Sans");  // a choice of look outlives the data
}

TEST_F(PlotWindowTest, PanelsAndARightAxisEachShowTheirOwnRange) {
  auto w = Start({m_dir.Write("v.dat", "0 -1\n10 1\n"), m_dir.Write("i.dat", "0 100\n20 300\n")});
  for (const char* bad : {"0", "5", "2; 3", "2; x", "two"}) {
    m_services.answers = {bad};
    w->OnCommand(ID_PLOT_PANELS);
    EXPECT_EQ(m_services.boxes.back(), "Panels takes a count of 1 to 4 and a panel from 1 to the count")
        << bad;
  }
  m_services.answers = {"2; 2"};  // the active dataset, i.dat, goes to the lower panel
  w->OnCommand(ID_PLOT_PANELS);
  EXPECT_EQ(m_services.prompts.back(), "Panels (1 to 4); panel of the active dataset (1 the top one):");
  PlotState& plot = w->Plot();
  ASSERT_EQ(plot.Panels(), 2);
  EXPECT_EQ(plot.List().At(1)->m_panel, 1);
  RecordingSurface screen;
  w->OnPaint(screen, {0, 0, 640, 480});
  const Rect top = plot.PanelRect(0), bottom = plot.PanelRect(1);
  EXPECT_LT(top.bottom, bottom.top);
  EXPECT_EQ(top.left, bottom.left);
  // Home: x over both datasets, each panel's y over its own.
  EXPECT_FLOAT_EQ(plot.AxisView(0, false)->m_window[1], 20);
  EXPECT_FLOAT_EQ(plot.AxisView(1, false)->m_window[1], 20);
  EXPECT_FLOAT_EQ(plot.AxisView(0, false)->m_window[3], 1);
  EXPECT_FLOAT_EQ(plot.AxisView(1, false)->m_window[2], 100);
  EXPECT_FLOAT_EQ(plot.AxisView(1, false)->m_window[3], 300);
  // The readout reads the panel under the pointer.
  EXPECT_EQ(plot.TrackMouse(bottom.left, bottom.top).second, " 300.0");
  // y zooms the panel under the pointer; x moves both; Back brings every range back.
  w->OnWheel((bottom.left + bottom.right) / 2, (bottom.top + bottom.bottom) / 2, 2, ZoomAxes::Y);
  EXPECT_LT(plot.AxisView(1, false)->m_window[3] - plot.AxisView(1, false)->m_window[2], 200);
  EXPECT_FLOAT_EQ(plot.AxisView(0, false)->m_window[3], 1);
  w->OnWheel((top.left + top.right) / 2, (top.top + top.bottom) / 2, 2, ZoomAxes::X);
  EXPECT_LT(plot.AxisView(1, false)->m_window[1], 20);
  EXPECT_EQ(plot.AxisView(1, false)->m_window[1], plot.AxisView(0, false)->m_window[1]);
  w->OnCommand(ID_VIEW_BACK);  // the wheel's turns made one view
  EXPECT_FLOAT_EQ(plot.AxisView(1, false)->m_window[3], 300);
  EXPECT_FLOAT_EQ(plot.AxisView(1, false)->m_window[1], 20);

  // One panel again, the second dataset on the right axis with its own range and title.
  m_services.answers = {"1", "right", "; t (s); U (V); I (\\mu A)"};
  w->OnCommand(ID_PLOT_PANELS);
  w->OnCommand(ID_PLOT_AXES);
  w->OnCommand(ID_PLOT_TITLES);
  EXPECT_EQ(m_services.prompts.back(), "Title; x axis title; y axis title; right y axis title:");
  EXPECT_TRUE(plot.SeveralAxes());
  EXPECT_FLOAT_EQ(plot.AxisView(0, false)->m_window[3], 1);
  EXPECT_FLOAT_EQ(plot.AxisView(0, true)->m_window[3], 300);
  screen.Clear();
  w->OnPaint(screen, {0, 0, 640, 480});
  const Rect r = plot.CurrentView()->m_rect;
  bool rightLabel = false;
  for (const std::string& call : screen.Calls("TextOut")) {
    int x = 0, y = 0;
    std::sscanf(call.c_str(), "TextOut %d %d", &x, &y);
    rightLabel = rightLabel || (x > r.right && call.ends_with(" 300.0"));
  }
  EXPECT_TRUE(rightLabel);
  EXPECT_FALSE(screen.Calls("TextOut").empty());
  // A logarithmic right axis: its range positive, its labels at the left's rows in decades.
  m_services.answers = {"right log"};
  w->OnCommand(ID_PLOT_AXES);
  EXPECT_TRUE(plot.LogRight());
  const auto logRight = plot.AxisView(0, true);
  EXPECT_TRUE(logRight->m_logY);
  EXPECT_FALSE(plot.AxisView(0, false)->m_logY);
  EXPECT_FLOAT_EQ(logRight->m_window[2], 100);
  const float middle[2] = {0, std::sqrt(100.0f * 300.0f)};  // halfway in the logarithm
  EXPECT_NEAR(logRight->WorldToDeviceExact(middle).y, (r.top + r.bottom) / 2.0, 1);
  // With round ticks the right axis labels round values of its own.
  m_services.answers = {"rounded"};
  w->OnCommand(ID_PLOT_TICKS);
  screen.Clear();
  w->OnPaint(screen, {0, 0, 640, 480});
  std::vector<std::string> rightLabels;
  for (const std::string& call : screen.Calls("TextOut")) {
    int x = 0, y = 0;
    std::sscanf(call.c_str(), "TextOut %d %d", &x, &y);
    if (x > r.right && x < r.right + 60) rightLabels.push_back(call.substr(call.rfind(' ') + 1));
  }
  EXPECT_NE(std::find(rightLabels.begin(), rightLabels.end(), "200"), rightLabels.end());
  for (const std::string& label : rightLabels) EXPECT_EQ(std::stoi(label) % 10, 0) << label;
  m_services.answers = {"middle"};
  w->OnCommand(ID_PLOT_AXES);
  EXPECT_EQ(m_services.boxes.back(), "Axes takes left, right or right log");
}

TEST_F(PlotWindowTest, ErrorColumnsBecomeBarsThatSortAndUndoKeep) {
  m_services.answers = {"1 2 3e"};
  auto w = Start({m_dir.Write("e.dat", "2 20 0.2\n1 10 0.1\n3 30 0.3\n")});
  Dataset* d = w->Plot().ActiveDataset();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(w->GetWorkspace().GetCount(), 1);  // the error column made no dataset
  EXPECT_EQ(d->Errors().yLow, (std::vector<float>{0.2f, 0.1f, 0.3f}));
  w->OnCommand(ID_MATH_SORT);
  EXPECT_EQ(d->Errors().yLow, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  w->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(w->Plot().ActiveDataset()->Errors().yLow, (std::vector<float>{0.2f, 0.1f, 0.3f}));
  m_services.answers = {"off", "maybe"};
  w->OnCommand(ID_SYMBOL_ERROR_BARS);
  EXPECT_EQ(m_services.prompts.back(), "Error bars of the active dataset (on or off):");
  EXPECT_FALSE(w->Plot().List().Active()->m_errorBars);
  w->OnCommand(ID_SYMBOL_ERROR_BARS);
  EXPECT_EQ(m_services.boxes.back(), "Error bars takes on or off");
  // Letters that do not make error columns of the y columns before them are refused with the forms.
  m_services.answers = {"1 2e 3e"};
  w->OpenFile(m_dir.Write("f.dat", "1 2 3\n4 5 6\n"));
  EXPECT_EQ(m_services.boxes.back(),
"Error columns follow the y column they belong to: x y dy (1 2 3e), x y dx dy (1 2 3x 4e), x y "
            "dylow dyhigh (1 2 3l 4h), or several y columns each with its own (1 2 4e 3)");
  EXPECT_EQ(w->GetWorkspace().GetCount(), 1);
}

TEST_F(PlotWindowTest, ScaleMakesAxesLogarithmicAndWheelZoomsInTheirScale) {
  auto w = Start({m_dir.Write("e.dat", "1 1\n10 100\n100 10000\n")});
  m_services.answers = {"XY"};
  w->OnCommand(ID_PLOT_SCALE);
  EXPECT_EQ(m_services.prompts.back(), "Log axes (none, x, y or xy):");
  EXPECT_TRUE(w->Plot().LogX() && w->Plot().LogY());
  RecordingSurface screen;
  w->OnPaint(screen, {0, 0, 640, 480});
  // The middle of the plot is the middle decade: zooming there keeps 10 and 100 in the middle.
  const Rect r = w->Plot().CurrentView()->m_rect;
  w->OnWheel((r.left + r.right) / 2, (r.top + r.bottom) / 2, 2, ZoomAxes::Both);
  const auto z = w->Plot().CurrentWindow();
  EXPECT_NEAR(std::sqrt(double(z[0]) * z[1]), 10, 0.2);
  EXPECT_NEAR(std::sqrt(double(z[2]) * z[3]), 100, 2);
  m_services.answers = {"z"};
  w->OnCommand(ID_PLOT_SCALE);
  EXPECT_EQ(m_services.boxes.back(), "Scale takes none, x, y or xy (the axes drawn logarithmically)");
}

// A logarithmic axis says which points it cannot draw, and File New does not carry it into
// the next file without a word.
TEST_F(PlotWindowTest, LogarithmicAxesSayWhatTheyLeaveOut) {
  auto w = Start({m_dir.Write("z.dat", "0 1\n1 -2\n2 3\n3 0\n")});
  m_services.answers = {"y"};
  w->OnCommand(ID_PLOT_SCALE);
  EXPECT_EQ(m_services.panes[0],
            "The y axis logarithmic (Plot > Scale); 2 points at 0 or below not drawn");
  m_services.answers = {"xy"};
  w->OnCommand(ID_PLOT_SCALE);
  EXPECT_EQ(m_services.panes[0],
            "Both axes logarithmic (Plot > Scale); 3 points at 0 or below not drawn");
  w->OnCommand(ID_FILE_NEW);
  w->OpenFile(m_dir.Write("p.dat", "1 1\n2 2\n"));
  EXPECT_EQ(m_services.panes[0], "2 points read from " + UpperCase(m_dir / "p.dat") +
                                     ". Both axes logarithmic (Plot > Scale)");
  m_services.answers = {"none"};
  w->OnCommand(ID_PLOT_SCALE);
  EXPECT_EQ(m_services.panes[0], "Linear axes");
}

TEST_F(PlotWindowTest, ANamesRowTitlesTheAxesUnlessTitlesWereGiven) {
  auto w = Start({m_dir.Write("n.csv", "time,volt\n0,1\n1,2\n")});
  EXPECT_EQ(w->Plot().Titles().x, "time");
  EXPECT_EQ(w->Plot().Titles().y, "volt");
  m_services.answers = {"Mine; ; "};
  w->OnCommand(ID_PLOT_TITLES);
  w->OpenFile(m_dir.Write("m.csv", "a,b\n0,1\n1,2\n"));
  EXPECT_EQ(w->Plot().Titles().title, "Mine");
  EXPECT_EQ(w->Plot().Titles().x, "");
}

// Names from files (columns, files) are drawn as written; a name typed in the Header dialog
// is markup, and a session keeps which is which.
TEST_F(PlotWindowTest, NamesFromFilesAreShownAsWrittenAndTypedNamesAsMarkup) {
  auto w = Start({m_dir.Write("log_1.csv", "time_s,rh_pct\n0,40\n1,42\n")});
  m_services.answers = {"top left"};
  w->OnCommand(ID_PLOT_LEGEND);
  const auto texts = [&] {
    RecordingSurface screen;
    w->OnPaint(screen, {0, 0, 640, 480});
    std::vector<std::string> drawn;
    for (const std::string& call : screen.Calls("TextOut"))
      drawn.push_back(call.substr(call.find(' ', call.find(' ', 8) + 1) + 1));
    return drawn;
  };
  const std::string name = UpperCase(m_dir / "log_1.csv") + ": rh_pct";
  for (const std::string& expected : {std::string("time_s"), std::string("rh_pct"), name})
    EXPECT_NE(std::find(texts().begin(), texts().end(), expected), texts().end()) << expected;
  m_services.actions = {[](FakeControls& controls) {
    controls.Type(kHeaderName, "U_{out}");
    return kDialogOk;
  }};
  w->OnCommand(ID_DATA_HEADER);
  EXPECT_TRUE(w->Plot().ActiveDataset()->NameIsMarkup());
  const std::vector<std::string> typed = texts();
  EXPECT_NE(std::find(typed.begin(), typed.end(), "out"), typed.end());  // lowered, apart
  m_services.saveFiles = {m_dir / "s.tvs"};
  w->OnCommand(ID_FILE_SAVE_SESSION_AS);
  w->OnCommand(ID_FILE_NEW);
  w->OpenFile(m_dir / "s.tvs");
  ASSERT_EQ(w->GetWorkspace().GetCount(), 1);
  EXPECT_TRUE(w->GetWorkspace().GetAt(0)->NameIsMarkup());
}
