// File Save, Save Options, printing, the clipboard copies and metafile files, through the
// plot window with scripted services.
#include "app/Output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "ScriptedServices.h"
#include "TempDir.h"
#include "app/CommandTable.h"
#include "app/ExportDialog.h"
#include "app/PlotWindow.h"

using namespace torven;

namespace {

// Each test gets its own temporary folder, scripted services and window, so queued answers and
// recorded messages never leak from one test into the next. The folder also becomes the working
// directory.
class OutputTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so no test runs with a null
  // m_window. The fixture's d.dat has the header "head" and three points, (1,2), (3,4) and (5,6);
  // the counts and view limits in the tests below rest on these.
  void SetUp() override {
    ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
    m_window = std::make_unique<PlotWindow>(
        m_services, std::vector<std::string>{m_dir.Write("d.dat", "/*\nhead\n*/\n1 2\n3 4\n5 6\n")});
    // The paint lays the plot out in 640 x 480. The print test later takes the view's m_rect from
    // this layout as the plot's screen proportions.
    RecordingSurface screen;
    m_window->OnPaint(screen, {0, 0, 640, 480});
  }
  // Assigning the list, not appending to it, drops any name an earlier save left behind. The
  // caller sets m_services.actions first if the save is expected to ask a question.
  void Save(const std::string& name) {
    m_services.saveFiles = {m_dir / name};
    m_window->OnCommand(ID_FILE_SAVE);
  }
  // Members are destroyed in reverse order, so the window goes before the services it was built
  // on, and the folder goes last.
  TempDir m_dir;
  ScriptedServices m_services;
  std::unique_ptr<PlotWindow> m_window;
};

}  // namespace

TEST_F(OutputTest, SaveWritesTheWholeDatasetWithoutAsking) {
  Save("out.txt");  // any extension: a data file under exactly that name
  EXPECT_EQ(m_services.saveFilters,
            "Dataset (.DAT)|*.dat|Workspace (.TVW)|*.tvw|Metafile (.WMF)|*.wmf|"
            "PNG image (.PNG)|*.png|SVG drawing (.SVG)|*.svg|PDF document (.PDF)|*.pdf|"
            "Session (.TVS)|*.tvs|");
  EXPECT_TRUE(m_services.dialogs.empty());
  // The default layout is compared byte for byte: six decimals, a three-digit exponent, a space
  // after the last number and CR LF line ends, also within the header block.
  EXPECT_EQ(ReadFile(m_dir / "out.txt"),
            "/*\r\nhead\r\n*/\r\n 1.000000e+000  2.000000e+000 \r\n 3.000000e+000  4.000000e+000 \r\n"
            " 5.000000e+000  6.000000e+000 \r\n");
}

// A stopped save must neither touch the file already under that name nor make the dataset take
// that name as its own. The stop is told in the status pane, not in a box.
TEST_F(OutputTest, ASaveStoppedByTheUserLeavesTheFileAndTheDatasetUnsaved) {
  const std::string path = m_dir.Write("old.dat", "old\n");
  m_services.stopAtOnce = true;  // as Esc or Cancel pressed at once
  Save("old.dat");
  EXPECT_EQ(ReadFile(path), "old\n");
  EXPECT_EQ(m_services.panes[0], "Save stopped; " + path + " is as it was.");
  EXPECT_TRUE(m_services.boxes.empty());
  EXPECT_NE(m_window->Plot().ActiveDataset()->GetFile(), path);
}

TEST_F(OutputTest, SaveOfAZoomedViewAsks) {
  // The window is given as xmin, xmax, ymin, ymax. With x from 2 to 4 only the point (3,4) is
  // inside, the single data line expected from yes.dat.
  m_window->Plot().PushView(VIEW_CARTESIAN, {2, 4, 0, 10});
  m_services.actions = {[](FakeControls& c) {
    EXPECT_EQ(c.GetText(kVerifyQuestion), "Save only data in window domain?");
    return kDialogOk;
  }};
  Save("yes.dat");
  EXPECT_EQ(ReadFile(m_dir / "yes.dat"), "/*\r\nhead\r\n*/\r\n 3.000000e+000  4.000000e+000 \r\n");
  // Answering No saves everything despite the zoom: three header lines and three data lines make
  // the six line ends counted below.
  m_services.actions = {[](FakeControls&) { return kVerifyNo; }};
  Save("no.dat");
  const std::string all = ReadFile(m_dir / "no.dat");
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 6);
  // Cancel differs from No: no file may be created at all, and the pane says so.
  m_services.actions = {[](FakeControls&) { return kDialogCancel; }};
  Save("cancel.dat");
  EXPECT_EQ(m_services.panes[0], "Save cancelled.");
  EXPECT_FALSE(std::filesystem::exists(m_dir / "cancel.dat"));

  // Between two points: visible, but the chosen range is empty: the header only.
  m_window->Plot().PushView(VIEW_CARTESIAN, {3.5f, 4.5f, 0, 10});
  // The view spans x 3.5 to 4.5, between the points at 3 and 5, where only the connecting line
  // passes. That still counts as visible, so the question is asked and Yes yields a file without
  // data lines.
  m_services.actions = {[](FakeControls&) { return kDialogOk; }};
  Save("between.dat");
  EXPECT_EQ(ReadFile(m_dir / "between.dat"), "/*\r\nhead\r\n*/\r\n");

  // x from 7 to 9 lies beyond the last point at 5, so nothing of the dataset shows. This is
  // refused with a box, unlike the gap between two points above, which gives a header-only file.
  m_window->Plot().PushView(VIEW_CARTESIAN, {7, 9, 0, 10});
  Save("outside.dat");
  EXPECT_EQ(m_services.boxes.back(), "Active dataset not visible in plot window.");
  EXPECT_FALSE(std::filesystem::exists(m_dir / "outside.dat"));
}

TEST_F(OutputTest, SaveOfTheVisiblePartOfUnsortedAndPolarViews) {
  m_window->OpenFile(m_dir.Write("loop.dat", "0 0\n2 1\n1 2\n3 3\n1.5 4\n"));
  // Of the x values 0, 2, 1, 3 and 1.5, those within 0.8 to 2.2 are 2, 1 and 1.5. They are not
  // neighbours in the file, so a save that kept one continuous run of points would fail here.
  m_window->Plot().PushView(VIEW_CARTESIAN, {0.8f, 2.2f, 0, 10});
  m_services.actions = {[](FakeControls&) { return kDialogOk; }};
  Save("part.dat");
  // The points whose x lies in the view, in file order, whatever the order of x.
  EXPECT_EQ(ReadFile(m_dir / "part.dat"),
            "/*\r\n*/\r\n 2.000000e+000  1.000000e+000 \r\n 1.000000e+000  2.000000e+000 \r\n"
            " 1.500000e+000  4.000000e+000 \r\n");
  m_window->Plot().PushView(VIEW_CARTESIAN, {5, 6, 0, 10});
  Save("none.dat");
  EXPECT_EQ(m_services.boxes.back(), "Active dataset not visible in plot window.");

  // A polar view draws every point: all of them are saved, without the question.
  m_window->OnCommand(ID_VIEW_POLAR);
  m_window->Plot().PushView(VIEW_POLAR, {-0.5f, 0.5f, -0.5f, 0.5f});
  // With no dialog action scripted, the save has to go through without an answer. The seven line
  // ends counted below are the two lines of the empty header and all five points.
  m_services.actions.clear();
  Save("polar.dat");
  const std::string all = ReadFile(m_dir / "polar.dat");
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 7);
}

// One command writes every kind of file and the name's extension picks the writer. The upper-case
// WMF shows that case does not matter, and the first test showed that an unknown extension gives a
// data file.
TEST_F(OutputTest, SaveDispatchesOnTheExtension) {
  Save("w.tvw");
  EXPECT_EQ(ReadFile(m_dir / "w.tvw").substr(0, 16), "TORVEN_WORKSPACE");

  Save("pic.WMF");
  const std::string wmf = ReadFile(m_dir / "pic.WMF");
  ASSERT_EQ(wmf.size(), PLACEABLE_HEADER_SIZE + 3);  // the scripted metafile's three bytes
  EXPECT_EQ(m_services.metafileWindow, (Rect{0, 0, 640, 480}));

  Save("plot.svg");
  EXPECT_EQ(m_services.exported, (std::vector<std::string>{m_dir / "plot.svg"}));
  // The scripted services now report a failed export, which the window has to turn into a box
  // naming the file.
  m_services.exportWorks = false;
  Save("plot.png");
  EXPECT_EQ(m_services.boxes.back(), "Cannot write " + (m_dir / "plot.png"));

  // A file that cannot be written is reported.
  Save("no-such-folder/x.dat");
  EXPECT_NE(m_services.boxes.back().find("no-such-folder/x.dat"), std::string::npos);

  // An empty list of file names stands for the user cancelling the file dialog.
  m_services.saveFiles.clear();
  m_window->OnCommand(ID_FILE_SAVE);  // Cancel: nothing
  m_window->OnCommand(ID_FILE_NEW);
  // The recorded filter text is emptied first, so that it stays empty only if the next command
  // opens no file dialog.
  m_services.saveFilters.clear();
  m_window->OnCommand(ID_FILE_SAVE);  // an empty workspace: no dialog
  EXPECT_TRUE(m_services.saveFilters.empty());
}

// The dialog edits a copy of the workspace's save options: Cancel must leave the defaults even
// after every field was changed, OK makes the changes count for the next save, and File New brings
// the defaults back.
TEST_F(OutputTest, SaveOptionsWorkOnACopy) {
  // User with its text, comma, %f, Unix; then the given button.
  auto choose = [](int button) {
    // The old choice in each group is cleared before the new one is set, so that exactly one of
    // the two buttons is checked when the dialog closes.
    return [button](FakeControls& c) {
      for (int id : {kHeaderTorven, kDelimitSpace, kFormatExponential, kLineEndDos}) c.SetCheck(id, false);
      for (int id : {kHeaderUser, kDelimitComma, kFormatFloat, kLineEndUnix}) c.SetCheck(id, true);
      c.Type(181, "my header");
      return button;
    };
  };
  m_services.actions = {choose(kDialogCancel)};
  m_window->OnCommand(ID_SAVE_OPTIONS);
  EXPECT_EQ(m_window->GetWorkspace().GetSaveOptions(), SaveOptions{});
  m_services.actions = {choose(kDialogOk)};
  m_window->OnCommand(ID_SAVE_OPTIONS);
  Save("opt.dat");
  // The delimiter follows every value, the last one included, and the Unix line ends apply to the
  // header as well as to the data.
  EXPECT_EQ(ReadFile(m_dir / "opt.dat"),
            "/*\nmy header\n*/\n1.000000,2.000000,\n3.000000,4.000000,\n5.000000,6.000000,\n");
  m_window->OnCommand(ID_FILE_NEW);
  EXPECT_EQ(m_window->GetWorkspace().GetSaveOptions(), SaveOptions{});
}

// Sizes are cut to whole pixels, then the rest is halved. The 800 x 500 plot at full width 718 is
// 718 * 500 / 800 = 448.75, so 448 high, and its top is (1047 - 448) / 2 = 299.5, so 299.
TEST(OutputRules, PrintRectangleAndPlaceableHeader) {
  // A4 portrait at 96 dpi (718 × 1047 printable): a wide plot takes the page's width, a tall
  // one its height, centred, in the plot's proportions.
  EXPECT_EQ(PrintRectangle(800, 500, 718, 1047), (Rect{0, 299, 718, 299 + 448}));
  // Here the height limits: 1047 * 300 / 600 = 523.5 gives a width of 523, and (718 - 523) / 2 =
  // 97.5 gives the left edge 97.
  EXPECT_EQ(PrintRectangle(300, 600, 718, 1047), (Rect{97, 0, 97 + 523, 1047}));
  EXPECT_EQ(PrintRectangle(1047, 718, 1047, 718), (Rect{0, 0, 1047, 718}));
  // A plot without height or width fills the page, never a division by zero.
  EXPECT_EQ(PrintRectangle(800, 0, 718, 1047), (Rect{0, 0, 718, 1047}));
  EXPECT_EQ(PrintRectangle(0, 0, 718, 1047), (Rect{0, 0, 718, 1047}));

  const auto h = PlaceableHeader({0, 0, 640, 480});
  const std::array<std::uint8_t, 22> expected = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x80, 0x02,
                                                 0xE0, 0x01, 0x40, 0x02, 0, 0, 0, 0, 0x31, 0x56};
  EXPECT_EQ(h, expected);
}

TEST_F(OutputTest, PrintLaysOutTheRuleRectangleAndReportsEachStep) {
  m_window->OnCommand(ID_FILE_PRINT);  // the dialog cancelled: nothing
  EXPECT_TRUE(m_services.printSteps.empty());
  EXPECT_EQ(m_services.jobName, "Torven Output");

  m_services.printerChosen = true;
  // This must be read before printing, because printing lays the same view out for the paper and
  // overwrites m_rect.
  const Rect screenPlot = m_window->Plot().CurrentView()->m_rect;
  const int repaints = m_services.repaints;
  m_window->OnCommand(ID_FILE_PRINT);
  EXPECT_EQ(m_services.printSteps,
            (std::vector<std::string>{"StartDoc", "StartPage", "EndPage", "EndDoc"}));
  EXPECT_FALSE(m_services.paper.Calls("LineTo").empty());
  EXPECT_TRUE(m_services.paper.Calls("PaintRegion").empty());  // no selectors on paper
  // One repaint is requested because the plot's layout now belongs to the paper. The scripted
  // services only count the request, so the view below still holds the printed rectangle.
  EXPECT_EQ(m_services.repaints, repaints + 1);
  // The rectangle given to the layout follows the rule (the plot keeps its margins in it).
  const Rect outer = PrintRectangle(screenPlot.Width(), screenPlot.Height(), 4800, 6000);
  const Rect printed = m_window->Plot().CurrentView()->m_rect;
  EXPECT_EQ(printed, ComputePlotRect(outer, &m_services.paper, 1.0));

  // Each pair names the step that is made to fail and the message it must produce. "attach" comes
  // before the four document steps.
  const std::pair<const char*, const char*> failures[] = {
      {"attach", "Unable to attach to printer DC!"}, {"StartDoc", "StartDoc error"},
      {"StartPage", "StartPage error"}, {"EndPage", "EndPage error"}, {"EndDoc", "EndDoc error"}};
  for (const auto& [step, message] : failures) {
    m_services.failAt = step;
    const int before = m_services.repaints;
    m_window->OnCommand(ID_FILE_PRINT);
    EXPECT_EQ(m_services.boxes.back(), message);
    EXPECT_EQ(m_services.repaints, before);  // a failed print does not repaint
  }
}

TEST_F(OutputTest, ClipboardCopies) {
  m_window->OnCommand(ID_COPY_BITMAP);
  EXPECT_EQ(m_services.panes[0], "Plot copied to clipboard as a bitmap");
  m_window->OnCommand(ID_COPY_METAFILE);
  EXPECT_EQ(m_services.panes[0], "Display copied to clipboard as a metafile");
  // The copied metafile is drawn in a fixed 1000 x 1000 square, not in the window's 640 x 480 that
  // File Save used for pic.WMF.
  EXPECT_EQ(m_services.metafileWindow, (Rect{0, 0, 1000, 1000}));
  ASSERT_EQ(m_services.clipboardMetafile.size(), PLACEABLE_HEADER_SIZE + 3);
  EXPECT_EQ(m_services.clipboardMetafile[0], 0xD7);
  EXPECT_GT(m_services.svgCalls, 0u);
  EXPECT_EQ(m_services.svgBox, (Rect{0, 0, 1000, 1000}));
  EXPECT_TRUE(m_services.boxes.empty());

  // A failed capture and a refused copy are separate faults: when both occur, both are reported,
  // in that order. The boxes are cleared for each case because the whole list is compared.
  const std::pair<ClipboardOutcome, std::vector<std::string>> cases[] = {
      {{.inUse = true}, {"Clipboard in use by another application"}},
      {{.captureFailed = true}, {"Error creating bitmap"}},
      {{.captureFailed = true, .refused = true}, {"Error creating bitmap", "Error copying to clipboard"}},
      {{.refused = true}, {"Error copying to clipboard"}}};
  for (const auto& [outcome, messages] : cases) {
    m_services.boxes.clear();
    m_services.clipboard = outcome;
    m_window->OnCommand(ID_COPY_BITMAP);
    EXPECT_EQ(m_services.boxes, messages);
  }
  m_services.metafilesWork = false;
  m_services.boxes.clear();
  m_window->OnCommand(ID_COPY_METAFILE);
  EXPECT_EQ(m_services.boxes, (std::vector<std::string>{"Metafile creation failed!"}));
  // Called directly, WriteMetafile reports the failure in its result, and it must not leave an
  // empty or header-only file behind.
  EXPECT_EQ(m_window->WriteMetafile(m_dir / "none.wmf").code, CommandCode::Failed);
  EXPECT_FALSE(std::filesystem::exists(m_dir / "none.wmf"));
}

// Plot entries name their record by number: names that agree in their first 24 bytes, or a
// file opened twice, keep each entry on its own dataset; a cut name stays whole UTF-8.
TEST_F(OutputTest, AWorkspaceFileMatchesPlotEntriesByPosition) {
  Workspace& ws = m_window->GetWorkspace();
  // The first two names share exactly the 24 bytes "experiment_2024_run_long". The third is one
  // byte plus nine characters of three bytes each, 28 bytes; seven of those characters fit (22
  // bytes), and an eighth would need 25, so the cut comes before it.
  for (const char* name : {"experiment_2024_run_long_A.dat", "experiment_2024_run_long_B.dat",
                           "a\u30c7\u30fc\u30bf\u30c7\u30fc\u30bf\u30c7\u30fc\u30bf"}) {
    auto d = std::make_unique<RealDataset>(1, name, "");
    d->GetPoints()[1] = static_cast<float>(ws.GetCount());
    m_window->Plot().AddPlot(ws.Add(std::move(d)));
  }
  m_services.saveFiles = {m_dir / "long.tvw"};
  m_window->OnCommand(ID_FILE_SAVE_WORKSPACE);
  m_window->OnCommand(ID_FILE_NEW);
  m_window->OpenFile(m_dir / "long.tvw");
  // The second opening adds its datasets after the first four, so the record numbers in the file
  // have to be counted from where this file's own datasets begin.
  m_window->OpenFile(m_dir / "long.tvw");
  const Workspace& back = m_window->GetWorkspace();
  ASSERT_EQ(back.GetCount(), 8);  // d.dat and the three, twice
  EXPECT_EQ(back.GetAt(3)->GetName(), "a\u30c7\u30fc\u30bf\u30c7\u30fc\u30bf\u30c7");
  const PlotList& list = m_window->Plot().List();
  // Datasets are compared by address, since after the cut several of them bear the same name and a
  // comparison of names could not tell a wrong match.
  std::vector<const Dataset*> plotted;
  for (int i = 0; i < list.Count(); ++i) plotted.push_back(list.At(i)->m_dataset);
  std::vector<const Dataset*> expected;
  for (int i = 0; i < 8; ++i) expected.push_back(back.GetAt(i));
  EXPECT_EQ(plotted, expected);
}

TEST_F(OutputTest, AWorkspaceFileReopensToTheSameDatasetsAndPlot) {
  // A real dataset with a missing value and a long name, a complex one, one not plotted.
  Workspace& ws = m_window->GetWorkspace();
  // The values include NAN and very small and large magnitudes. NAN never equals itself, so the
  // points are compared with memcmp further down, which also demands that every bit survives.
  const float realPoints[] = {0.1f, -2, 1e-30f, NAN, 3, 1e30f};
  auto real = std::make_unique<RealDataset>(3, "A NAME LONGER THAN THE FILE'S FIELD", "two\nlines");
  std::copy(std::begin(realPoints), std::end(realPoints), real->GetPoints());
  auto complex = std::make_unique<ComplexDataset>(2, "Z", "");
  // A complex point takes three floats, so these six make the two points of Z.
  const float complexPoints[] = {1, 2, 3, 4, -5, 6};
  std::copy(std::begin(complexPoints), std::end(complexPoints), complex->GetPoints());
  m_window->Plot().AddPlotWithSymbol(ws.Add(std::move(real)), 'p');
  m_window->Plot().AddPlotWithSymbol(ws.Add(std::move(complex)), 'S');
  ws.Add(std::make_unique<RealDataset>(0, "EMPTY", ""));
  m_services.saveFiles = {m_dir / "all.tvw"};
  m_window->OnCommand(ID_FILE_SAVE_WORKSPACE);
  EXPECT_EQ(m_services.panes[0], "Workspace saved to " + std::string(m_dir / "all.tvw") +
                                     ": 4 datasets; names cut to 24 bytes");

  m_window->OnCommand(ID_FILE_NEW);  // a new workspace: ws is gone
  m_window->OpenFile(m_dir / "all.tvw");
  const Workspace& back = m_window->GetWorkspace();
  ASSERT_EQ(back.GetCount(), 4);
  EXPECT_EQ(back.GetAt(1)->GetName(), "A NAME LONGER THAN THE F");
  EXPECT_EQ(back.GetAt(1)->GetHeader(), "two\nlines");
  EXPECT_EQ(std::memcmp(back.GetAt(1)->GetPoints(), realPoints, sizeof realPoints), 0);
  EXPECT_EQ(back.GetAt(2)->GetDimension(), 3);
  EXPECT_EQ(std::memcmp(back.GetAt(2)->GetPoints(), complexPoints, sizeof complexPoints), 0);
  EXPECT_EQ(back.GetAt(3)->GetPointCount(), 0);
  // The plot: d.dat as a line, then the two with their symbols; EMPTY not plotted.
  const PlotList& list = m_window->Plot().List();
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.At(1)->m_symbol, SYMBOL_POINT);
  EXPECT_EQ(list.At(2)->m_symbol, SYMBOL_STICK);
  EXPECT_EQ(list.At(2)->m_dataset, back.GetAt(2));
  EXPECT_EQ(m_window->Title(), "all.tvw \u2014 Torven");

  // Too many values for the file's 16-bit counts: refused, the old file kept.
  m_window->GetWorkspace().Add(std::make_unique<RealDataset>(40000, "BIG", ""));
  // The file's content is kept to show that the refusal comes before anything is written over it.
  const std::string before = ReadFile(m_dir / "all.tvw");
  m_services.saveFiles = {m_dir / "all.tvw"};
  m_window->OnCommand(ID_FILE_SAVE_WORKSPACE);
  // A real point counts as one value and a complex point as two: 3 for d.dat, 3 for the long-named
  // set, 2 * 2 for Z, 0 for EMPTY and 40000 for BIG make 40010.
  EXPECT_EQ(m_services.boxes.back(),
            "A workspace file holds at most 32767 values; these datasets have 40010. Save them "
            "as data files instead.");
  EXPECT_EQ(ReadFile(m_dir / "all.tvw"), before);
}

TEST(OutputRules, ExportSizesInPixelsCentimetresAndInches) {
  struct Case {
    double width, height;
    const char* unit;
    int dpi;
    int pixelsWide, pixelsHigh;  // 0: refused with error
    const char* error;
  } cases[] = {
      {800, 600, "px", 300, 800, 600, ""},
      {10, 5, "cm", 300, 1181, 591, ""},
      {4, 3, "in", 150, 600, 450, ""},
      {0, 5, "px", 96, 0, 0, "Width and height must be positive numbers."},
      {NAN, 5, "px", 96, 0, 0, "Width and height must be positive numbers."},
      {100, 100, "in", 300, 0, 0, "The image would be 30000 x 30000 pixels; at most 20000 a side."},
      {800, 600, "px", 10, 0, 0, "The resolution must be from 24 to 2400 dpi."},
  };
  // Lengths become pixels by rounding, not cutting: 5 cm at 300 dpi is 5 / 2.54 * 300 = 590.55, so
  // 591. The limits apply to the result, which is why 100 inches at 300 dpi is refused, and the
  // resolution is checked even for sizes in pixels.
  for (const Case& c : cases) {
    ImageSize size;
    std::string error;
    EXPECT_EQ(ImageSizeIn(c.width, c.height, c.unit, c.dpi, size, error), c.pixelsWide > 0);
    EXPECT_EQ(error, c.error) << c.width << c.unit;
    if (c.pixelsWide > 0) EXPECT_EQ(size.width, c.pixelsWide) << c.width << c.unit;
    if (c.pixelsWide > 0) EXPECT_EQ(size.height, c.pixelsHigh) << c.width << c.unit;
  }
}

TEST_F(OutputTest, ExportAsksTheSizeAndOffersTheLastOneAgain) {
  m_services.clientRect = {0, 0, 640, 480};
  m_services.saveFiles = {m_dir / "fig.png"};
  std::string offered;
  // The offered values are read before the new ones are typed, so they show what the dialog opened
  // with.
  m_services.actions = {[&](FakeControls& c) {
    offered = c.GetText(kExportWidth) + "x" + c.GetText(kExportHeight) + "@" +
              c.GetText(kExportDpi);
    c.Type(kExportWidth, "16");
    c.Type(kExportHeight, "10");
    c.Type(kExportDpi, "300");
    c.SetCheck(kExportPixels, false);
    c.SetCheck(kExportCm, true);
    return kDialogOk;
  }};
  m_window->OnCommand(ID_FILE_EXPORT);
  EXPECT_EQ(offered, "640x480@96");  // the window's own size at first
  EXPECT_EQ(m_services.exported.back(), m_dir / "fig.png");
  // 16 cm at 300 dpi is 1889.76 and 10 cm is 1181.1 pixels, rounded to 1890 and 1181.
  EXPECT_EQ(m_services.exportedSize.width, 1890);
  EXPECT_EQ(m_services.exportedSize.height, 1181);
  EXPECT_EQ(m_services.panes[0],
            "Plot written to " + std::string(m_dir / "fig.png") + " (1890 x 1181 pixels, 300 dpi)");
  // The next export offers the last size; a size that makes no image is refused.
  m_services.saveFiles = {m_dir / "fig2.png"};
  m_services.actions = {[&](FakeControls& c) {
    offered = c.GetText(kExportWidth) + "x" + c.GetText(kExportHeight) + "@" +
              c.GetText(kExportDpi);
    c.Type(kExportWidth, "-3");
    return kDialogOk;
  }};
  m_window->OnCommand(ID_FILE_EXPORT);
  // The size is remembered in pixels, not as the 16 x 10 cm that was typed.
  EXPECT_EQ(offered, "1890x1181@300");
  EXPECT_EQ(m_services.boxes.back(), "Width and height must be positive numbers.");
  // Only fig.png was ever exported; the refused size must not reach the services.
  EXPECT_EQ(m_services.exported.size(), 1u);
  // A metafile takes the window's size and asks nothing.
  m_services.saveFiles = {m_dir / "fig.wmf"};
  m_window->OnCommand(ID_FILE_EXPORT);
  EXPECT_EQ(ReadFile(m_dir / "fig.wmf").size(), PLACEABLE_HEADER_SIZE + 3);
}
