// The Qt main window: menu bar and keys from the command table, a status bar of three
// panes, and a plot area whose paint and mouse events go to the plot window's logic.
#pragma once

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QWidget>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/PlotWindow.h"
#include "app/WindowServices.h"

class QDockWidget;
class QProgressBar;
class QPushButton;
class QLineEdit;
class QPlainTextEdit;

namespace torven {

class ExchangeServer;
class PlotArea;

class MainWindow : public QMainWindow, public WindowServices {
 public:
  explicit MainWindow(std::vector<std::string> arguments);
  ~MainWindow() override;

  // WindowServices.
  void MessageBox(const std::string& text) override;
  void SetPaneText(int pane, const std::string& text) override;
  void Invalidate() override;
  void RepaintNow() override;
  int RunDialog(DialogLogic& dialog) override;
  std::optional<std::string> AskOpenFile(const std::string& filters) override;
  std::optional<Color> AskColor(Color initial) override;
  std::optional<std::string> AskSaveFile(const std::string& filters) override;
  void DrawOnClient(const std::function<void(Surface&)>& draw) override;
  void SetRubberBand(const std::optional<Rect>& rect) override;
  Rect ClientRect() override;
  int ScreenWidth() override;
  std::unique_ptr<PrintJob> AskPrinter(const std::string& jobName) override;
  std::unique_ptr<MetafileRecorder> CreateMetafile(const Rect& window) override;
  ClipboardOutcome CopyClientBitmap() override;
  std::optional<std::string> ClipboardText() override;
  ClipboardOutcome CopyText(const std::string& text) override;
  ClipboardOutcome CopyMetafile(const std::vector<std::uint8_t>& metafile,
                                const std::function<void(Surface&)>& draw,
                                const Rect& box) override;
  std::optional<std::string> FigureRecipe(const std::string& path, const std::atomic<bool>* stop) override;
  WriteResult ExportImage(PlotState& plot, const std::string& path, const ImageSize& size,
                          const std::string& recipe) override;
  bool OffersImportDialog() const override { return true; }
  void SetTitle(const std::string& title) override;
  void Post(std::function<void()> work) override;
  void SetFollowTimer(double seconds) override;
  void NoteOpenedFile(const std::string& path) override;
  void SetToolTip(const std::string& tip) override;
  bool AsksBeforeDiscarding() const override { return !s_quitting; }
  std::ostream& ScriptOutput() override;
  std::vector<std::string> FontFamilies() override;
  void RunStoppable(const std::function<void()>& work, const std::function<void()>& stop,
                    const std::atomic<double>* progress = nullptr) override;
  void RunOnWindowThread(const std::function<void()>& work) override;
  // Runs a line typed in the Forth console, shown above its output.
  void RunConsoleLine(const std::string& line);
  QLineEdit* Console() const { return m_console; }

  // Listens for partner programs at path; false, with *error set, when it cannot.
  bool StartExchange(const std::string& path, std::string* error);
  // The partner exchange, once started; null before.
  const ExchangeServer* Exchange() const { return m_exchange.get(); }
  PlotWindow& Window() { return *m_window; }
  bool Busy() const { return m_busy; }
  // Ends the program (SIGTERM, SIGINT, SIGHUP): a running script or read is stopped, what
  // it would still report goes to standard error instead of a box, then the event loop ends.
  static void Quit();
  static bool Quitting() { return s_quitting; }
  QString ScriptPaneText() const;
  PlotArea* Area() const { return m_area; }
  QString PaneText(int pane) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Files dropped on the window open as File Open opens them.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  // What is remembered between runs (the desktop's settings store): window geometry, the
  // last folder, the recent files, and the choices of ticks, legend and export size.
  void LoadSettings();
  void SaveSettings();
  void BuildRecentMenu();
  void BuildScriptPane();
  // Moves what scripts wrote (from any thread) into the Forth Output pane.
  void FlushScriptOutput();

  PlotArea* m_area = nullptr;
  QLabel* m_panes[3] = {};
  QPlainTextEdit* m_scriptPane = nullptr;
  QLineEdit* m_console = nullptr;
  bool m_scriptDropped = false;  // the pane starts with the note that older text went
  QDockWidget* m_scriptDock = nullptr;
  std::unique_ptr<class ScriptStream> m_scriptOutput;
  bool m_busy = false;            // a stoppable run is under way
  // Keys typed ahead while a command given by a key or the menu runs: they go to the dialog it
  // opens (a file name typed before the Open dialog shows), or, when it opens none, are read as
  // keys of the plot once it has ended.
  struct TypedKey {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
  };
  int m_commandDepth = 0;
  std::vector<TypedKey> m_typedAhead;
  void RunCommandFromUser(int id);
  void DeliverTypedAhead();
  QTimer* m_followTimer = nullptr;  // View > Follow's looks
  QProgressBar* m_progress = nullptr;   // shown, with its Cancel button, while a long read runs
  QPushButton* m_cancel = nullptr;
  bool m_closeRequested = false;  // closing waits for it
  static inline bool s_quitting = false;  // Quit was called: no more questions
  // How the run under way is stopped, for Quit (a signal reaches no window of its own).
  static inline std::function<void()> s_stopRun;
  std::unique_ptr<PlotWindow> m_window;
  class QMenu* m_recentMenu = nullptr;
  QStringList m_recentFiles;  // newest first
  QString m_lastFolder;       // where the file dialogs start
  std::unique_ptr<ExchangeServer> m_exchange;
};

// The client area: painted by the plot window into an image kept between repaints (so a
// rubber band or a selector costs no full redraw), with the cross-hair cursor.
class PlotArea : public QWidget {
 public:
  explicit PlotArea(MainWindow* owner);
  // A burst of wheel steps or arrow keys is one gesture: it ends after a pause.
  void ContinueGesture();
  // The next paint draws the plot again.
  void Invalidate();
  // Draws the plot again now, also while a run is under way (a script's word calls it, the
  // script waiting meanwhile, so nothing changes the data as it is drawn).
  void RepaintNow();
  // Draws on the kept image, then shows it.
  void DrawOnImage(const std::function<void(Surface&)>& draw);
  void SetRubberBand(const std::optional<Rect>& rect);
  const std::optional<Rect>& RubberBand() const { return m_band; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // Tab is a command key here (Forward), not a move to the next widget.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  MainWindow* m_owner;
  class QTimer* m_gestureEnd;
  bool m_paintWhileBusy = false;
  QImage m_image;
  bool m_stale = true;
  std::optional<Rect> m_band;
};

// "torven": the program's name, the caption of its message boxes.
QString ProgramName();

}  // namespace torven
