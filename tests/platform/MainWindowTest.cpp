// The real window, offscreen: menus and keys from the command table, painting, and a real
// dialog built from its template.
#include "platform/MainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QMenuBar>
#include <QMimeData>
#include <QDropEvent>
#include <QFileDialog>
#include <QUrl>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ShownWindow.h"
#include "TempDir.h"
#include "app/CommandTable.h"

using namespace torven;

namespace {
QAction* Action(MainWindow& w, int id) {
  return w.menuBar()->findChild<QAction*>(QString::number(id));
}

// Answers the next modal dialog: types text into the box with the given id, then clicks
// the button with the given id. Closes the dialog should anything fail.
void AnswerNextDialog(int editId, const QString& text, int buttonId) {
  QTimer::singleShot(0, [=] {
    QWidget* modal = nullptr;
    for (int i = 0; i < 200 && !(modal = QApplication::activeModalWidget()); ++i) QTest::qWait(10);
    ASSERT_NE(modal, nullptr);
    (void)QTest::qWaitForWindowActive(modal);  // keys typed before it may be lost
    auto* edit = modal->findChild<QLineEdit*>(QString::number(editId));
    auto* button = modal->findChild<QPushButton*>(QString::number(buttonId));
    if (!edit || !button) {
      modal->close();
      FAIL() << "controls not found";
    }
    edit->setFocus();
    QTest::keyClicks(edit, text);
    QTest::mouseClick(button, Qt::LeftButton);
  });
}
}  // namespace

TEST(MainWindow, MenusComeFromTheCommandTable) {
  MainWindow w({});
  EXPECT_EQ(w.windowTitle(), "Torven");
  QStringList top;
  for (QAction* a : w.menuBar()->actions()) top << a->text();
  // The command table's six menus, then the window's own for the Forth Output pane.
  EXPECT_EQ(top, (QStringList{"&File", "&Edit", "&Data", "&Plot", "&Math", "&Help", "&Window"}));
  ASSERT_NE(Action(w, ID_FILE_NEW), nullptr);
  EXPECT_TRUE(Action(w, ID_FILE_NEW)->isEnabled());
  EXPECT_TRUE(Action(w, ID_FILE_OPEN)->isEnabled());
  // Every item of the menus does something: none is left disabled.
  for (const MenuEntry& entry : MenuBar())
    if (entry.id) EXPECT_TRUE(Action(w, entry.id)->isEnabled()) << entry.id;
  EXPECT_EQ(w.PaneText(0), "Workspace cleared.");
  // Every key shows in its item; the Ctrl keys are real shortcuts.
  EXPECT_EQ(Action(w, ID_PLOT_EXTREMA)->text(), "&Extrema\tE");
  EXPECT_EQ(Action(w, ID_FILE_OPEN)->text(), "&Open\tCtrl+O, F");
  EXPECT_EQ(Action(w, ID_FILE_OPEN)->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+O")});
  EXPECT_EQ(Action(w, ID_APP_EXIT)->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Q")});
}

TEST(MainWindow, KeysWithoutModifiersOnlyAndPainting) {
  TempDir dir;
  MainWindow w({dir.Write("k.dat", "0 0\n1 1\n")});
  ASSERT_TRUE(Shown(w));
  // Ctrl+F is not F: no file dialog opens (one would block this test).
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  QImage shot = w.Area()->grab().toImage();
  int blue = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) blue += shot.pixel(x, y) == qRgb(0, 0, 255);
  EXPECT_GT(blue, 100);  // the dataset's line and its selector disc
  QTest::mouseMove(w.Area(), QPoint(300, 200));
  EXPECT_FALSE(w.PaneText(1).isEmpty());
}

TEST(MainWindow, ScriptsWriteToTheirPaneAndEscStopsThem) {
  TempDir dir;
  MainWindow w({dir.Write("hello.4th", ".\" hello\" 6 7 * .")});
  EXPECT_EQ(w.ScriptPaneText(), "hello42 ");
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // An endless loop: Esc stops it, which the status bar says (no box; one would be closed here).
  QTimer::singleShot(300, [&] { QTest::keyClick(&w, Qt::Key_Escape); });
  bool boxSeen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      boxSeen = true;
      modal->close();
    }
  });
  poll.start(50);
  w.Window().OpenFile(dir.Write("loop.4th", ": F BEGIN AGAIN ; F"));
  poll.stop();
  EXPECT_FALSE(boxSeen);
  EXPECT_EQ(w.PaneText(0), "Stopped.");
  EXPECT_FALSE(w.Busy());
  w.Window().OpenFile(dir.Write("after.4th", "1 2 + ."));  // the engine is healthy
  EXPECT_EQ(w.ScriptPaneText(), "hello42 3 ");
}

TEST(MainWindow, TheConsoleRunsTypedLinesRecallsThemAndEscStopsThem) {
  TempDir dir;
  MainWindow w({dir.Write("a.dat", "1 2\n3 4\n")});
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QLineEdit* console = w.Console();
  console->setFocus();
  // A definition, then a line that uses it and a word of the window (run from the script's
  // thread on the window's).
  QTest::keyClicks(console, ": SQ DUP * ;");
  QTest::keyClick(console, Qt::Key_Return);
  QTest::keyClicks(console, "7 SQ . #DATASETS .");
  QTest::keyClick(console, Qt::Key_Return);
  EXPECT_EQ(w.ScriptPaneText(), "> : SQ DUP * ;\n> 7 SQ . #DATASETS .\n49 1 ");
  QTest::keyClick(console, Qt::Key_Up);
  EXPECT_EQ(console->text(), "7 SQ . #DATASETS .");
  QTest::keyClick(console, Qt::Key_Down);
  EXPECT_EQ(console->text(), "");
  // An endless loop: Esc in the console stops it.
  QTimer::singleShot(300, [&] { QTest::keyClick(console, Qt::Key_Escape); });
  QTest::keyClicks(console, "BEGIN AGAIN");
  QTest::keyClick(console, Qt::Key_Return);
  EXPECT_FALSE(w.Busy());
  EXPECT_EQ(w.PaneText(0), "Stopped.");
}

TEST(MainWindow, DroppedFilesOpen) {
  TempDir dir;
  MainWindow w({});
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.Write("a.dat", "1 2\n3 4\n"))),
                 QUrl::fromLocalFile(QString::fromStdString(dir.Write("b.dat", "5 6\n")))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
  EXPECT_EQ(w.Window().GetWorkspace().GetCount(), 2);
  EXPECT_EQ(w.Window().Plot().List().Count(), 2);
  delete data;
}

TEST(MainWindow, TheInputDialogIsBuiltFromItsTemplate) {
  MainWindow w({});
  AnswerNextDialog(kInputAnswer, "3 1", kDialogOk);
  std::optional<std::string> answer = AskInput(w, "File contains  4 columns\nSelect columns to load:");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "3 1");
  AnswerNextDialog(kInputAnswer, "ignored", kDialogCancel);
  EXPECT_FALSE(AskInput(w, "Enter x1, x2, dx:").has_value());
}

TEST(MainWindow, ZoomDragWithTheMouseAndTheHistoryKeys) {
  TempDir dir;
  MainWindow w({dir.Write("z.dat", "0 0\n10 10\n")});
  ASSERT_TRUE(Shown(w));
  PlotState& plot = w.Window().Plot();
  const Rect r = plot.CurrentView()->m_rect;
  const QPoint from(r.left + 150, r.top + 120), to(r.left + 40, r.top + 30);  // up and left
  QTest::mouseMove(w.Area(), from);
  QTest::mousePress(w.Area(), Qt::LeftButton, {}, from);
  ASSERT_TRUE(w.Window().Dragging());
  QTest::mouseMove(w.Area(), to);
  EXPECT_EQ(w.Area()->RubberBand(), (Rect{to.x(), to.y(), from.x(), from.y()}));
  QTest::keyClick(&w, Qt::Key_E);  // lost during the drag: no dialog
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  QTest::mouseRelease(w.Area(), Qt::LeftButton, {}, to);
  EXPECT_FALSE(w.Window().Dragging());
  ASSERT_EQ(plot.ViewCount(), 2);
  EXPECT_EQ(plot.CurrentWindow(), plot.ViewAt(0)->RectToWindow(to.x(), to.y(), from.x(), from.y()));

  QTest::keyClick(&w, Qt::Key_Tab);  // from the newest view Forward wraps to home
  EXPECT_EQ(plot.CurrentIndex(), 0);
  QTest::keyClick(&w, Qt::Key_Escape);  // at home: nothing
  EXPECT_EQ(plot.ViewCount(), 2);
  QTest::keyClick(&w, Qt::Key_Tab);
  EXPECT_EQ(plot.CurrentIndex(), 1);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_EQ(plot.ViewCount(), 1);

  // A click without moving does not zoom.
  QTest::mouseClick(w.Area(), Qt::LeftButton, {}, from);
  EXPECT_EQ(plot.ViewCount(), 1);
}

TEST(MainWindow, ThePlotKeepsTheKeysAndTheVerifyQuestionHasADefault) {
  MainWindow w({TORVEN_SOURCE_DIR "/examples/sine.dat"});
  ASSERT_TRUE(Shown(w));
  w.activateWindow();
  (void)QTest::qWaitForWindowActive(&w);
  auto* area = reinterpret_cast<QWidget*>(w.Area());
  EXPECT_EQ(area->focusPolicy(), Qt::StrongFocus);
  // The menu bar had the focus; a click in the plot takes it back, and "." is a key again.
  w.menuBar()->setFocus();
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(300, 200));
  EXPECT_TRUE(area->hasFocus());
  ASSERT_NE(w.Window().Plot().List().Active(), nullptr);
  QTest::keyClick(area, Qt::Key_Period);
  EXPECT_EQ(w.Window().Plot().List().Active()->m_symbol, SYMBOL_POINT);

  // Enter in the Verify question answers its default button, No.
  VerifyDialog verify("Save only data in window domain?");
  QTimer::singleShot(0, [] {
    QWidget* modal = nullptr;
    for (int i = 0; i < 200 && !(modal = QApplication::activeModalWidget()); ++i) QTest::qWait(10);
    ASSERT_NE(modal, nullptr);
    (void)QTest::qWaitForWindowActive(modal);
    QTest::keyClick(modal, Qt::Key_Return);
    if (QApplication::activeModalWidget() == modal) modal->close();
  });
  EXPECT_EQ(w.RunDialog(verify), kVerifyNo);
}

// Keys typed ahead of a command's dialog ("r", then the formula at once) go to that dialog,
// never to the plot, where "*" would multiply and "t" make a template.
TEST(MainWindow, KeysTypedBeforeADialogShowsGoToTheDialog) {
  MainWindow w({TORVEN_SOURCE_DIR "/examples/sine.dat"});
  ASSERT_TRUE(Shown(w));
  auto* area = reinterpret_cast<QWidget*>(w.Area());
  const int datasets = w.Window().GetWorkspace().GetCount();
  const float y = w.Window().Plot().ActiveDataset()->GetPoints()[3];
  // Queued as a fast typist's keys are: read once the command runs.
  for (const QChar c : QString("Y=2*Y+t"))
    QCoreApplication::postEvent(area, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
  QCoreApplication::postEvent(area, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
  QCoreApplication::postEvent(area, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
  QCoreApplication::postEvent(area, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
  QTimer::singleShot(3000, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();  // a failure: not left open
  });
  QTest::keyClick(area, Qt::Key_R);
  EXPECT_EQ(w.Window().GetWorkspace().GetCount(), datasets);  // no template, no product
  EXPECT_FLOAT_EQ(w.Window().Plot().ActiveDataset()->GetPoints()[3], 2 * y);
}

TEST(MainWindow, ReadoutPanesHoldTheirWholeText) {
  MainWindow w({});
  ASSERT_TRUE(Shown(w));
  const std::string wide = "-6.1747e+004";
  w.SetPaneText(1, "  " + wide);
  auto* pane = w.statusBar()->findChildren<QLabel*>().at(1);
  EXPECT_EQ(w.PaneText(1).toStdString(), wide);
  EXPECT_GE(pane->width(), pane->fontMetrics().horizontalAdvance(QString::fromStdString(wide)));
}

TEST(MainWindow, TheForthOutputPaneKeepsABoundedScrollback) {
  MainWindow w({});
  // 6 MiB of numbered lines, as a script printing without end would write them.
  w.RunStoppable([&] {
    std::string line(63, '.');
    for (int i = 0; i < 100000; ++i) {
      std::string numbered = std::to_string(i) + line;
      numbered.resize(63);
      w.ScriptOutput() << numbered << '\n';
    }
  }, [] {});
  const QString text = w.ScriptPaneText();
  EXPECT_LE(text.size(), (4 << 20) + 100);
  EXPECT_TRUE(text.startsWith("[Older output was dropped")) << text.left(80).toStdString();
  EXPECT_TRUE(text.trimmed().endsWith("99999" + QString(58, '.')));
  EXPECT_FALSE(text.contains("\n0....."));
}

TEST(MainWindow, SettingsAreRememberedBetweenRuns) {
  TempDir dir;
  const std::string file = dir.Write("r.dat", "0 0\n1 1\n");
  {
    MainWindow w({file});
    ASSERT_TRUE(Shown(w));
    w.resize(700, 500);
    w.Window().Plot().SetTickStyle(TickStyle::Rounded);
    w.Window().Plot().SetLegend(LegendCorner::TopLeft);
    w.Window().SetExportSize({1200, 900, 150});
    w.close();
  }
  MainWindow again({});
  EXPECT_EQ(again.Window().Plot().GetTickStyle(), TickStyle::Rounded);
  EXPECT_EQ(again.Window().Plot().Legend(), LegendCorner::TopLeft);
  EXPECT_EQ(again.Window().ExportSize().dpi, 150);
  EXPECT_EQ(again.size(), QSize(700, 500));
  // File > Recent holds the file; choosing it opens it again.
  QMenu* recent = nullptr;
  for (QAction* a : again.menuBar()->actions()[0]->menu()->actions())
    if (a->menu() && a->text() == "&Recent") recent = a->menu();
  ASSERT_NE(recent, nullptr);
  ASSERT_FALSE(recent->actions().isEmpty());
  EXPECT_TRUE(recent->actions()[0]->text().endsWith("r.dat"));
  recent->actions()[0]->trigger();
  EXPECT_EQ(again.Window().GetWorkspace().GetCount(), 1);
  {
    // A file named on the command line goes to the front of the list; the others stay.
    const std::string other = dir.Write("s.dat", "0 1\n1 0\n");
    MainWindow third({other});
    QStringList files = QSettings("Torven", "Torven").value("files/recent").toStringList();
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].endsWith("s.dat"));
    EXPECT_TRUE(files[1].endsWith("r.dat"));
  }
  // File New keeps the choices of look.
  again.Window().OnCommand(ID_FILE_NEW);
  EXPECT_EQ(again.Window().Plot().GetTickStyle(), TickStyle::Rounded);
  QSettings("Torven", "Torven").clear();
}

TEST(MainWindow, ASessionDrawsWhatTheBatchModeDrawsOfItWhateverTheWindowRemembers) {
  TempDir dir;
  const std::string data = dir.Write("u.dat", "0 1\n1 4\n2 9\n3 16\n");
  const std::string session = dir / "s.tvs";
  {
    MainWindow w({data});
    PlotState& plot = w.Window().Plot();
    plot.SetTitles({"Current", "t / s", "I / \\mu A", ""});
    plot.SetStyle({"DejaVu Sans", 110, 2, 0});
    plot.SetLegend(LegendCorner::Best);
    plot.PushView(VIEW_CARTESIAN, {0.5f, 2.5f, 0, 12});
    ASSERT_TRUE(w.Window().SaveSessionFile(session).Ok());
  }
  // A look remembered by the window that the session does not have.
  {
    QSettings remembered("Torven", "Torven");
    remembered.setValue("plot/style", "Liberation Serif; 20; 4; 9");
    remembered.setValue("plot/legend", static_cast<int>(LegendCorner::TopLeft));
    remembered.setValue("plot/ticks", "rounded");
  }
  MainWindow w({session});
  ASSERT_EQ(w.Window().GetWorkspace().GetCount(), 1);
  ASSERT_TRUE(w.ExportImage(w.Window().Plot(), dir / "window.png", {640, 480, 96}, "").Ok());
  // The batch mode, in its own process with the same settings folder, reads none of them.
  ASSERT_EQ(std::system((std::string(TORVEN_BINARY) + " '" + session + "' --export '" + (dir / "batch.png") +
                         "' --size 640x480 >/dev/null 2>&1")
                            .c_str()),
            0);
  const QImage fromWindow(QString::fromStdString(dir / "window.png"));
  const QImage fromBatch(QString::fromStdString(dir / "batch.png"));
  ASSERT_FALSE(fromWindow.isNull());
  EXPECT_TRUE(fromWindow.convertToFormat(QImage::Format_RGB32) == fromBatch.convertToFormat(QImage::Format_RGB32));
  QSettings("Torven", "Torven").clear();
}

namespace {
// What a command prints on standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}
}  // namespace

TEST(MainWindow, AFiguresRecipeMakesTheSamePictureInBatchMode) {
  TempDir dir;
  const std::string data = dir.Write("u.dat", "0 1\n1 4\n2 9\n3 16\n4 25\n");
  MainWindow w({data});
  PlotWindow& window = w.Window();
  // Commands with their answers, through the command layer.
  ASSERT_TRUE(window.OnCommandWithAnswer(ID_PLOT_TITLES, "Squares; t / s; y"));
  window.OnCommand(ID_DATA_DUPLICATE);
  ASSERT_TRUE(window.OnCommandWithAnswer(ID_MATH_EXPRESSION, "Y=sqrt(Y)*4"));
  ASSERT_TRUE(window.OnCommandWithAnswer(ID_PLOT_LEGEND, "top left"));
  ASSERT_TRUE(window.OnCommandWithAnswer(ID_PLOT_TICKS, "rounded"));
  window.OnCommand(ID_SYMBOL_POINT);
  const std::string recipe = window.RecipeText();
  for (const char* kind : {"png", "svg", "pdf"}) {
    const std::string figure = dir / (std::string("window.") + kind);
    ASSERT_TRUE(w.ExportImage(window.Plot(), figure, {640, 480, 96}, recipe).Ok());
    EXPECT_EQ(Output(std::string(TORVEN_BINARY) + " --recipe '" + figure + "' 2>/dev/null"), recipe) << kind;
  }
  dir.Write("recipe.4th", recipe);
  ASSERT_EQ(std::system((std::string(TORVEN_BINARY) + " '" + (dir / "recipe.4th") + "' --export '" +
                         (dir / "batch.png") + "' --size 640x480 >/dev/null 2>&1")
                            .c_str()),
            0);
  const QImage fromWindow = QImage(QString::fromStdString(dir / "window.png")).convertToFormat(QImage::Format_RGB32);
  const QImage fromBatch = QImage(QString::fromStdString(dir / "batch.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(fromBatch.isNull());
  EXPECT_TRUE(fromWindow == fromBatch);
}

TEST(MainWindow, ASavedNameWithoutExtensionTakesTheChosenFilters) {
  // Typed "session1" with the second filter chosen: the name comes back with its extension;
  // one with an extension of its own keeps it.
  TempDir dir;
  QSettings("Torven", "Torven").setValue("files/lastFolder", QString::fromStdString(dir / ""));
  MainWindow w({});
  ASSERT_TRUE(Shown(w));
  const auto save = [&](const QString& typed, int filter) {
    QTimer::singleShot(0, [=] {
      QWidget* modal = nullptr;
      for (int i = 0; i < 200 && !(modal = QApplication::activeModalWidget()); ++i) QTest::qWait(10);
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) {
        if (modal) modal->close();
        FAIL() << "no file dialog";
      }
      (void)QTest::qWaitForWindowActive(dialog);
      dialog->selectNameFilter(dialog->nameFilters().at(filter));
      emit dialog->filterSelected(dialog->nameFilters().at(filter));
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!name) {
        dialog->close();
        FAIL() << "no name box";
      }
      name->setText(typed);
      QTest::keyClick(name, Qt::Key_Return);
      if (QApplication::activeModalWidget() == dialog) dialog->close();
    });
    return w.AskSaveFile("Dataset (.DAT)|*.dat|Workspace (.TVW)|*.tvw|");
  };
  EXPECT_EQ(save("session1", 1), dir / "session1.tvw");
  EXPECT_EQ(save("data", 0), dir / "data.dat");
  EXPECT_EQ(save("plot.txt", 1), dir / "plot.txt");
  QSettings("Torven", "Torven").clear();
}
