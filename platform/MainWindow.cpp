// The Qt main window: menus, keys, status panes, and the plot area.
#include "platform/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QStatusBar>
#include <QSvgRenderer>

#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QScreen>
#include <QColorDialog>
#include <QDockWidget>
#include <QEventLoop>
#include <QPushButton>
#include <QProgressBar>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QThread>
#include <QVBoxLayout>
#include <QTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QMenu>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <streambuf>
#include <thread>


#include "app/CommandTable.h"
#include "app/ExportDialog.h"
#include "app/ViewCommands.h"
#include "forth/ConsoleHistory.h"
#include "platform/Icon.h"
#include "platform/ExchangeServer.h"
#include "io/FigureRecipe.h"
#include "platform/PlotImage.h"
#include "platform/QtDialog.h"
#include "platform/QtPrintJob.h"
#include "platform/QtSurface.h"

namespace torven {

namespace {
// The Forth Output pane keeps the last this many characters, like a terminal's scrollback.
constexpr int kScrollback = 4 << 20;
const QString kDroppedNote = QStringLiteral("[Older output was dropped: this pane keeps the last 4 MiB.]\n");
}  // namespace

// Script output: to standard output at once, and kept for the Forth Output pane, which the
// window's thread fills (the script may run on another). Between two fills no more than the
// pane keeps is held.
class ScriptStream : public std::ostream {
 public:
  ScriptStream() : std::ostream(&m_buffer) {}
  // The text since the last call; dropped tells whether older text had to go meanwhile.
  std::string Take(bool* dropped) {
    std::lock_guard lock(m_buffer.mutex);
    *dropped = std::exchange(m_buffer.dropped, false);
    return std::exchange(m_buffer.kept, {});
  }

 private:
  struct Buffer : std::streambuf {
    std::mutex mutex;
    std::string kept;
    bool dropped = false;
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      std::fwrite(s, 1, static_cast<std::size_t>(n), stdout);
      std::fflush(stdout);
      std::lock_guard lock(mutex);
      kept.append(s, static_cast<std::size_t>(n));
      if (kept.size() > static_cast<std::size_t>(kScrollback)) {
        kept.erase(0, kept.size() - kScrollback);
        dropped = true;
      }
      return n;
    }
    int_type overflow(int_type c) override {
      if (c != traits_type::eof()) {
        char ch = static_cast<char>(c);
        xsputn(&ch, 1);
      }
      return c;
    }
  } m_buffer;
};

QString ProgramName() {
  QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return name.isEmpty() ? QStringLiteral("torven") : name;
}

PlotArea::PlotArea(MainWindow* owner)
    : QWidget(owner), m_owner(owner), m_gestureEnd(new QTimer(this)) {
  m_gestureEnd->setSingleShot(true);
  m_gestureEnd->setInterval(400);
  connect(m_gestureEnd, &QTimer::timeout, this, [this] { m_owner->Window().EndGesture(); });
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  // The plot takes the keyboard focus and gets it back on a click, so that the single-letter
  // keys are commands again after the menu bar had the focus.
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void PlotArea::Invalidate() {
  m_stale = true;
  update();
}

void PlotArea::RepaintNow() {
  m_stale = true;
  m_paintWhileBusy = true;
  repaint();
  m_paintWhileBusy = false;
}

void PlotArea::DrawOnImage(const std::function<void(Surface&)>& draw) {
  if (m_stale || m_image.size() != size()) return update();  // the next paint draws all
  {
    QPainter painter(&m_image);
    QtSurface surface(painter, width(), logicalDpiX());
    draw(surface);
  }
  update();
}

void PlotArea::SetRubberBand(const std::optional<Rect>& rect) {
  m_band = rect;
  update();
}

void PlotArea::paintEvent(QPaintEvent* event) {
  if (event->rect().isEmpty()) return;
  // While an expression rewrites the points, the plot waits for it to end: the picture
  // drawn before stays.
  if ((!m_owner->Busy() || m_paintWhileBusy) && (m_stale || m_image.size() != size())) {
    m_image = QImage(size(), QImage::Format_RGB32);
    m_image.fill(Qt::white);
    m_stale = false;
    QPainter painter(&m_image);
    QtSurface surface(painter, width(), logicalDpiX());
    m_owner->Window().OnPaint(surface, Rect{0, 0, width(), height()});
  }
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.drawImage(0, 0, m_image);
  if (m_band && m_band->right > m_band->left && m_band->bottom > m_band->top) {
    // The focus-rectangle style: a dotted outline that inverts what it covers.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white);
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_band->left, m_band->top, m_band->right - m_band->left - 1,
                     m_band->bottom - m_band->top - 1);
  }
}

void PlotArea::mouseMoveEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  m_owner->Window().OnMouseMove(p.x(), p.y());
}

void PlotArea::ContinueGesture() { m_gestureEnd->start(); }

void PlotArea::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (m_owner->Busy() || event->angleDelta().y() == 0) return;
  const QPoint p = event->position().toPoint();
  const auto modifiers = event->modifiers();
  const ZoomAxes axes = modifiers & Qt::ControlModifier ? ZoomAxes::X
                        : modifiers & Qt::ShiftModifier ? ZoomAxes::Y
                                                        : ZoomAxes::Both;
  m_owner->Window().OnWheel(p.x(), p.y(), event->angleDelta().y() / 120.0, axes);
  ContinueGesture();
}

void PlotArea::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (m_owner->Busy()) return;
  QPoint p = event->position().toPoint();
  const bool pan = event->button() == Qt::MiddleButton ||
                   (event->button() == Qt::LeftButton && event->modifiers() & Qt::ShiftModifier);
  if (pan) {
    m_owner->Window().OnPanStart(p.x(), p.y());
    setCursor(Qt::ClosedHandCursor);
    grabMouse();
  } else if (event->button() == Qt::LeftButton) {
    m_owner->Window().OnLButtonDown(p.x(), p.y());
    // The pointer stays with the window until the button rises, wherever that happens.
    if (m_owner->Window().Dragging()) grabMouse();
  } else if (event->button() == Qt::RightButton) {
    m_owner->Window().OnRButtonDown(p.x(), p.y());
  }
}

void PlotArea::mouseReleaseEvent(QMouseEvent* event) {
  if (m_owner->Window().Panning() &&
      (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
    releaseMouse();
    setCursor(Qt::CrossCursor);
    m_owner->Window().OnPanEnd();
    return;
  }
  if (event->button() != Qt::LeftButton || !m_owner->Window().Dragging()) return;
  releaseMouse();
  m_owner->Window().OnLButtonUp();
}

namespace {
QIcon TorvenIcon() {
  QSvgRenderer svg{QByteArray(kTorvenIconSvg)};
  QIcon icon;
  for (int size : {32, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
}  // namespace

// The Forth console's input line: Return runs the line, Up and Down recall earlier lines, Esc
// stops the run under way.
class ConsoleLine : public QLineEdit {
 public:
  ConsoleLine(QWidget* parent, std::function<void(const std::string&)> run,
              std::function<void()> stop)
      : QLineEdit(parent), m_run(std::move(run)), m_stop(std::move(stop)) {
    setPlaceholderText(tr("Forth: type a line, Enter runs it"));
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        const std::string line = text().toStdString();
        m_history.Add(line);
        clear();
        m_run(line);
        return;
      }
      case Qt::Key_Up:
        setText(QString::fromStdString(m_history.Older(text().toStdString())));
        return;
      case Qt::Key_Down:
        setText(QString::fromStdString(m_history.Newer()));
        return;
      case Qt::Key_Escape:
        m_stop();
        return;
    }
    QLineEdit::keyPressEvent(event);
  }

 private:
  std::function<void(const std::string&)> m_run;
  std::function<void()> m_stop;
  ConsoleHistory m_history;
};

MainWindow::MainWindow(std::vector<std::string> arguments) {
  setWindowTitle("Torven");
  setWindowIcon(TorvenIcon());
  // 800 × 600, or nine tenths of a smaller screen (in its own device-independent pixels).
  const QSize room = screen() ? screen()->availableGeometry().size() * 0.9 : QSize(800, 600);
  resize(std::min(800, room.width()), std::min(600, room.height()));
  m_area = new PlotArea(this);
  setCentralWidget(m_area);
  m_area->setFocus();
  for (int i = 0; i < 3; ++i) {
    m_panes[i] = new QLabel(this);
    if (i > 0) m_panes[i]->setFixedWidth(80);
    statusBar()->addWidget(m_panes[i], i == 0 ? 1 : 0);
  }
  m_scriptOutput = std::make_unique<ScriptStream>();
  BuildScriptPane();
  // The list is there before the command line's files are opened: they go to its front.
  m_recentFiles = QSettings("Torven", "Torven").value("files/recent").toStringList();
  m_window = std::make_unique<PlotWindow>(*this, std::vector<std::string>{});
  BuildMenus();
  // The remembered look first: a session named on the command line puts its own in place.
  LoadSettings();
  m_window->OpenCommandLineFiles(arguments);
  setAcceptDrops(true);
  // Unsaved work is kept as a recovery session every few minutes (TORVEN_AUTOSAVE_SECONDS),
  // and the work of a window that crashed is offered back once this one shows.
  int seconds = 180;
  if (const char* set = std::getenv("TORVEN_AUTOSAVE_SECONDS")) seconds = std::clamp(std::atoi(set), 1, 86400);
  auto* autosave = new QTimer(this);
  connect(autosave, &QTimer::timeout, this, [this] {
    if (m_busy || m_window->Dragging()) return;
    if (const WriteResult written = m_window->AutoSave(); !written.Ok())
      SetPaneText(0, "Recovery session not kept: " + written.message);
  });
  autosave->start(seconds * 1000);
  QTimer::singleShot(0, this, [this] { m_window->OfferRecovery(); });
}

void MainWindow::BuildScriptPane() {
  m_scriptDock = new QDockWidget(tr("Forth Output"), this);
  m_scriptDock->setObjectName("ForthOutput");
  auto* content = new QWidget(m_scriptDock);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  m_scriptPane = new QPlainTextEdit(content);
  m_scriptPane->setReadOnly(true);
  m_scriptPane->setFont(QFont("Liberation Mono"));
  m_console = new ConsoleLine(
      content, [this](const std::string& line) { RunConsoleLine(line); },
      [] {
        if (s_stopRun) s_stopRun();
      });
  m_console->setFont(QFont("Liberation Mono"));
  layout->addWidget(m_scriptPane);
  layout->addWidget(m_console);
  m_scriptDock->setWidget(content);
  // Opening the pane puts the typing in its input line.
  connect(m_scriptDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (visible) m_console->setFocus();
  });
  addDockWidget(Qt::BottomDockWidgetArea, m_scriptDock);
  m_scriptDock->hide();
}

QString MainWindow::ScriptPaneText() const { return m_scriptPane->toPlainText(); }

void MainWindow::RunConsoleLine(const std::string& line) {
  if (m_busy) return;  // one run at a time; Esc stops the one under way
  // The line shows above its output, as in a terminal.
  FlushScriptOutput();
  m_scriptPane->moveCursor(QTextCursor::End);
  const QString shown = m_scriptPane->toPlainText();
  m_scriptPane->insertPlainText((shown.isEmpty() || shown.endsWith('\n') ? "> " : "\n> ") +
                                QString::fromStdString(line) + "\n");
  m_window->RunConsoleLine(line);
  FlushScriptOutput();
}

void MainWindow::RunOnWindowThread(const std::function<void()>& work) {
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(this, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void MainWindow::SetFollowTimer(double seconds) {
  if (!m_followTimer) {
    m_followTimer = new QTimer(this);
    connect(m_followTimer, &QTimer::timeout, this, [this] {
      if (m_busy || m_window->Dragging()) return;
      m_window->OnFollowTimer();
    });
  }
  if (seconds > 0) m_followTimer->start(std::max(1, static_cast<int>(std::lround(seconds * 1000))));
  else m_followTimer->stop();
}

void MainWindow::Post(std::function<void()> work) {
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void MainWindow::FlushScriptOutput() {
  bool dropped = false;
  std::string text = m_scriptOutput->Take(&dropped);
  if (text.empty()) return;
  if (dropped) {
    m_scriptPane->clear();  // all it held is older than what was dropped
    m_scriptDropped = false;
  }
  m_scriptPane->moveCursor(QTextCursor::End);
  m_scriptPane->insertPlainText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  // Beyond the scrollback the oldest text goes, and the pane says so at its top.
  QTextDocument* document = m_scriptPane->document();
  const int note = m_scriptDropped ? static_cast<int>(kDroppedNote.size()) : 0;
  const int excess = document->characterCount() - 1 - note - kScrollback;
  if (dropped || excess > 0) {
    QTextCursor cursor(document);
    cursor.setPosition(note);
    cursor.setPosition(note + std::max(0, excess), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (!m_scriptDropped) {
      cursor.setPosition(0);
      cursor.insertText(kDroppedNote);
      m_scriptDropped = true;
    }
  }
  m_scriptPane->moveCursor(QTextCursor::End);
}

void MainWindow::RunStoppable(const std::function<void()>& work,
                              const std::function<void()>& stop,
                              const std::atomic<double>* progress) {
  s_stopRun = stop;
  if (s_quitting) stop();  // a quit signal came first
  m_busy = true;
  // The message takes the first pane's place while the work runs.
  m_panes[0]->hide();
  statusBar()->showMessage(tr("Running… (Esc stops it)"));
  QEventLoop loop;
  QTimer flush;
  QElapsedTimer started;
  started.start();
  connect(&flush, &QTimer::timeout, this, [&] {
    FlushScriptOutput();
    // Work that goes on for more than half a second shows how far it has come.
    if (!progress || started.elapsed() < 500) return;
    if (!m_progress) {
      m_progress = new QProgressBar(this);
      m_progress->setRange(0, 1000);
      m_progress->setMaximumWidth(200);
      m_cancel = new QPushButton(tr("Cancel"), this);
      connect(m_cancel, &QPushButton::clicked, this, [] {
        if (s_stopRun) s_stopRun();
      });
      statusBar()->addPermanentWidget(m_progress);
      statusBar()->addPermanentWidget(m_cancel);
    }
    m_progress->setValue(static_cast<int>(progress->load(std::memory_order_relaxed) * 1000));
    m_progress->show();
    m_cancel->show();
  });
  flush.start(100);
  // The work runs beside the event loop, which keeps the window painted and takes Esc; the
  // engine is used by nothing else meanwhile, since every other command waits.
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    work();
    finished = true;
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec();
  // Quitting the application ends every event loop at once, while the work may still wait
  // for this thread (a script's word runs here): serve it until the work is done.
  while (!finished.load()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  worker.join();
  flush.stop();
  FlushScriptOutput();
  if (m_progress) {
    m_progress->hide();
    m_cancel->hide();
  }
  statusBar()->clearMessage();
  m_panes[0]->show();
  s_stopRun = nullptr;
  m_busy = false;
  if (m_area) m_area->update();  // what changed meanwhile is drawn now
  if (m_closeRequested) QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (m_busy) {
    // Stop the run first; the window closes when it has ended.
    if (s_stopRun) s_stopRun();
    m_closeRequested = true;
    event->ignore();
    return;
  }
  // Datasets made here and never saved: the user decides first (not when told to quit).
  if (!s_quitting && !m_window->ConfirmDiscard()) {
    event->ignore();
    return;
  }
  SaveSettings();
  m_window->EndCleanly();  // the user has decided about the unsaved work
  event->accept();
}

void MainWindow::LoadSettings() {
  QSettings settings("Torven", "Torven");
  if (settings.contains("window/geometry")) {
    restoreGeometry(settings.value("window/geometry").toByteArray());
    // A window remembered on a larger screen still fits this one.
    if (screen()) {
      const QSize room = screen()->availableGeometry().size();
      if (width() > room.width() || height() > room.height())
        resize(std::min(width(), room.width()), std::min(height(), room.height()));
    }
  }
  m_lastFolder = settings.value("files/lastFolder").toString();
  if (!QDir(m_lastFolder).exists()) m_lastFolder.clear();
  if (settings.value("plot/ticks").toString() == "rounded")
    m_window->Plot().SetTickStyle(TickStyle::Rounded);
  const QString log = settings.value("plot/log").toString();
  m_window->Plot().SetLogAxes(log.contains('x'), log.contains('y'));
  if (settings.contains("plot/style"))
    if (const auto style = StyleCommand::Parse(settings.value("plot/style").toString().toStdString());
        style.params)
      m_window->Plot().SetStyle(*style.params);
  const int legend = settings.value("plot/legend", 0).toInt();
  if (legend >= 0 && legend <= static_cast<int>(LegendCorner::Best))
    m_window->Plot().SetLegend(static_cast<LegendCorner>(legend));
  const ImageSize size{settings.value("export/width", 0).toInt(),
                       settings.value("export/height", 0).toInt(),
                       settings.value("export/dpi", 96).toInt()};
  ImageSize checked;
  std::string error;
  if (ImageSizeIn(size.width, size.height, "px", size.dpi, checked, error))
    m_window->SetExportSize(checked);
  BuildRecentMenu();
}

void MainWindow::SaveSettings() {
  QSettings settings("Torven", "Torven");
  settings.setValue("window/geometry", saveGeometry());
  settings.setValue("files/lastFolder", m_lastFolder);
  settings.setValue("files/recent", m_recentFiles);
  settings.setValue("plot/ticks",
                    m_window->Plot().GetTickStyle() == TickStyle::Rounded ? "rounded" : "equal");
  settings.setValue("plot/legend", static_cast<int>(m_window->Plot().Legend()));
  settings.setValue("plot/style", QString::fromStdString(StyleAnswer(m_window->Plot().Style())));
  settings.setValue("plot/log", QString(m_window->Plot().LogX() ? "x" : "") +
                                    (m_window->Plot().LogY() ? "y" : ""));
  const ImageSize& size = m_window->ExportSize();
  if (size.width > 0) {
    settings.setValue("export/width", size.width);
    settings.setValue("export/height", size.height);
    settings.setValue("export/dpi", size.dpi);
  }
}

void MainWindow::NoteOpenedFile(const std::string& path) {
  const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  m_recentFiles.removeAll(file);
  m_recentFiles.prepend(file);
  while (m_recentFiles.size() > 8) m_recentFiles.removeLast();
  QSettings("Torven", "Torven").setValue("files/recent", m_recentFiles);
  BuildRecentMenu();
}

void MainWindow::BuildRecentMenu() {
  if (!m_recentMenu) return;
  m_recentMenu->clear();
  for (int i = 0; i < m_recentFiles.size(); ++i) {
    const QString file = m_recentFiles[i];
    QAction* action = m_recentMenu->addAction(QString("&%1 %2").arg(i + 1).arg(file));
    connect(action, &QAction::triggered, this, [this, file] {
      if (!m_busy) m_window->OpenFile(file.toStdString());
    });
  }
  m_recentMenu->setEnabled(!m_recentFiles.isEmpty());
}

void MainWindow::SetTitle(const std::string& title) {
  if (windowTitle() != QString::fromStdString(title)) setWindowTitle(QString::fromStdString(title));
}

void MainWindow::SetToolTip(const std::string& tip) {
  if (m_area->toolTip() != QString::fromStdString(tip)) m_area->setToolTip(QString::fromStdString(tip));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (m_busy) return;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) m_window->OpenFile(url.toLocalFile().toStdString());
  event->acceptProposedAction();
}

MainWindow::~MainWindow() = default;

bool MainWindow::StartExchange(const std::string& path, std::string* error) {
  auto server = std::make_unique<ExchangeServer>(
      this,
      [this] {
        // A partner's command waits for dialogs, drags and scripts to end.
        return !m_busy && !m_window->Dragging() && !QApplication::activeModalWidget();
      },
      [this](const ExchangeRecord& r) { m_window->OnPartnerCommand(r.id, r.lParam); });
  if (!server->Listen(path, error)) return false;
  m_exchange = std::move(server);
  m_window->SetExchangeSocket(path);
  return true;
}

void MainWindow::BuildMenus() {
  // Menus and submenus by depth, each item enabled when the window has its handler.
  std::vector<QMenu*> open;
  for (const MenuEntry& e : MenuBar()) {
    open.resize(e.depth);
    QString label = e.label ? QString::fromUtf8(e.label) : QString();
    if (e.depth == 0) {
      open.push_back(menuBar()->addMenu(label));
    } else if (!e.label) {
      open.back()->addSeparator();
    } else if (e.id == 0) {
      open.push_back(open.back()->addMenu(label));
    } else {
      QAction* action = open.back()->addAction(label);
      const int id = e.id;
      if (id == ID_APP_EXIT) {
        connect(action, &QAction::triggered, this, &QWidget::close);
      } else {
        action->setEnabled(m_window->HasHandler(id));
        connect(action, &QAction::triggered, this, [this, id] {
          if (!m_busy) RunCommandFromUser(id);
        });
      }
      action->setObjectName(QString::number(id));
      // Every key shows in the menu; the Ctrl keys are the action's own shortcuts (the plain
      // keys are read in keyPressEvent, so that typing into a text field never runs them).
      if (const std::string keys = KeysText(id); !keys.empty())
        action->setText(label + "\t" + QString::fromStdString(keys));
      QList<QKeySequence> shortcuts;
      for (const Accelerator& a : Accelerators())
        if (a.id == id && a.modifiers != KeyModifiers::None)
          shortcuts.push_back(QKeySequence(QString::fromStdString(KeyText(a))));
      action->setShortcuts(shortcuts);
    }
  }
  // File > Recent, before Exit.
  for (QAction* action : menuBar()->actions()[0]->menu()->actions())
    if (action->objectName() == QString::number(ID_APP_EXIT)) {
      m_recentMenu = new QMenu(tr("&Recent"), this);
      menuBar()->actions()[0]->menu()->insertMenu(action, m_recentMenu);
      break;
    }
  // Beside the command table's menus: the pane that shows what scripts write.
  QMenu* window = menuBar()->addMenu(tr("&Window"));
  QAction* pane = m_scriptDock->toggleViewAction();
  pane->setText(tr("Forth &Output"));
  window->addAction(pane);
}

void MainWindow::RunCommandFromUser(int id) {
  ++m_commandDepth;
  m_window->OnCommand(id);
  --m_commandDepth;
  if (m_commandDepth > 0 || m_typedAhead.empty()) return;
  // No dialog took them: they are keys of the plot, in the order typed.
  std::vector<TypedKey> keys;
  keys.swap(m_typedAhead);
  for (const TypedKey& k : keys) {
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
    keyPressEvent(&press);
  }
}

void MainWindow::DeliverTypedAhead() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) {
    // The dialog is not shown yet: looked for again shortly, while the command runs.
    QTimer::singleShot(20, this, [this] {
      if (m_commandDepth > 0 && !m_typedAhead.empty()) DeliverTypedAhead();
    });
    return;
  }
  QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
  std::vector<TypedKey> keys;
  keys.swap(m_typedAhead);
  for (const TypedKey& k : keys) {
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
    QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (m_window->Dragging()) return;  // keys pressed during a zoom drag are lost
  if (m_commandDepth > 0 && !m_busy) {
    // A command given by a key is opening its dialog: what is typed meanwhile is the dialog's.
    m_typedAhead.push_back({event->key(), event->modifiers(), event->text()});
    DeliverTypedAhead();
    return;
  }
  if (m_busy) {
    // While a script or expression runs, Esc stops it and every other key waits.
    if (event->key() == Qt::Key_Escape && s_stopRun) s_stopRun();
    return;
  }
  // The accelerators take no modifier: Ctrl+E is not E.
  const auto modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  int id = 0;
  if (modifiers == Qt::NoModifier) {
    const int dx = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    const int dy = event->key() == Qt::Key_Down ? -1 : event->key() == Qt::Key_Up ? 1 : 0;
    if (dx || dy) {
      m_window->OnArrowKey(dx, dy);
      m_area->ContinueGesture();
      return;
    }
    switch (event->key()) {
      case Qt::Key_Home: id = CommandForKey(AcceleratorKey::Home, 0); break;
      case Qt::Key_F1: id = CommandForKey(AcceleratorKey::F1, 0); break;
      case Qt::Key_F9: id = CommandForKey(AcceleratorKey::F9, 0); break;
      case Qt::Key_Tab: id = CommandForKey(AcceleratorKey::Tab, 0); break;
      case Qt::Key_Backtab: id = CommandForKey(AcceleratorKey::BackTab, 0); break;
      case Qt::Key_Escape:
        if (m_window->StopRemoteViews()) return;  // Esc stops a view being asked for first
        id = CommandForKey(AcceleratorKey::Escape, 0);
        break;
      default:
        if (event->text().size() == 1 && event->text()[0].unicode() < 128)
          id = CommandForKey(AcceleratorKey::Character, event->text()[0].toLatin1());
    }
  }
  if (id && m_window->HasHandler(id)) {
    RunCommandFromUser(id);
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::Quit() {
  s_quitting = true;
  if (s_stopRun) s_stopRun();
  QApplication::quit();  // RunStoppable returns first when a run is under way
}

void MainWindow::MessageBox(const std::string& text) {
  if (s_quitting) {
    std::fprintf(stderr, "torven: %s\n", text.c_str());
    return;
  }
  QMessageBox::information(this, ProgramName(), QString::fromStdString(text), QMessageBox::Ok);
}

void MainWindow::SetPaneText(int pane, const std::string& text) {
  if (pane < 0 || pane >= 3) return;
  QString shown = QString::fromStdString(text);
  if (pane > 0) shown = shown.trimmed();
  m_panes[pane]->setText(shown);
  // The readout panes grow to hold the widest text their formats make (never shrinking,
  // so that they do not jump while the mouse moves).
  if (pane > 0) {
    const int needed = m_panes[pane]->fontMetrics().horizontalAdvance(shown) + 12;
    if (needed > m_panes[pane]->width()) m_panes[pane]->setFixedWidth(needed);
  }
}

QString MainWindow::PaneText(int pane) const { return m_panes[pane]->text(); }

void MainWindow::Invalidate() {
  if (m_area) m_area->Invalidate();
}

void MainWindow::RepaintNow() {
  if (m_area) m_area->RepaintNow();
}

int MainWindow::RunDialog(DialogLogic& dialog) { return RunQtDialog(dialog, this); }

namespace {
// "Name|*.ext|Name|*.ext|" as Qt's "Name (*.ext);;Name (*.ext)".
QString QtFilterList(const std::string& filters) {
  QStringList parts = QString::fromStdString(filters).split('|', Qt::SkipEmptyParts);
  QStringList list;
  for (int i = 0; i + 1 < parts.size(); i += 2) list << parts[i] + " (" + parts[i + 1] + ")";
  return list.join(";;");
}
}  // namespace

std::optional<std::string> MainWindow::AskOpenFile(const std::string& filters) {
  const QString start = m_lastFolder.isEmpty() ? QDir::currentPath() : m_lastFolder;
  QString path = QFileDialog::getOpenFileName(this, tr("Open"), start, QtFilterList(filters));
  if (path.isEmpty()) return std::nullopt;
  QFileInfo info(path);
  QDir::setCurrent(info.absolutePath());  // the chosen folder becomes the current directory
  m_lastFolder = info.absolutePath();
  return info.fileName().toStdString();
}

std::optional<Color> MainWindow::AskColor(Color initial) {
  QColor c = QColorDialog::getColor(ToQColor(initial), this);
  if (!c.isValid()) return std::nullopt;
  return Rgb(c.red(), c.green(), c.blue());
}

std::optional<std::string> MainWindow::AskSaveFile(const std::string& filters) {
  const QString start = m_lastFolder.isEmpty() ? QDir::currentPath() : m_lastFolder;
  QFileDialog dialog(this, tr("Save"), start, QtFilterList(filters));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets the chosen filter's, before the dialog asks
  // whether to overwrite (so the question is about the file that will be written).
  const auto extensionOf = [](const QString& filter) {
    const QRegularExpressionMatch m = QRegularExpression(R"(\*\.(\w+))").match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
  };
  dialog.setDefaultSuffix(extensionOf(dialog.selectedNameFilter()));
  connect(&dialog, &QFileDialog::filterSelected,
          [&](const QString& filter) { dialog.setDefaultSuffix(extensionOf(filter)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString path = dialog.selectedFiles().first();
  if (path.isEmpty()) return std::nullopt;
  QDir::setCurrent(QFileInfo(path).absolutePath());  // the chosen folder becomes current
  m_lastFolder = QFileInfo(path).absolutePath();
  return path.toStdString();
}

void MainWindow::DrawOnClient(const std::function<void(Surface&)>& draw) {
  m_area->DrawOnImage(draw);
}

void MainWindow::SetRubberBand(const std::optional<Rect>& rect) { m_area->SetRubberBand(rect); }

Rect MainWindow::ClientRect() { return Rect{0, 0, m_area->width(), m_area->height()}; }

int MainWindow::ScreenWidth() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : m_area->width();
}

std::unique_ptr<PrintJob> MainWindow::AskPrinter(const std::string& jobName) {
  std::unique_ptr<QPrinter> printer = NewPrinter(jobName);
  QPrintDialog dialog(printer.get(), this);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);  // one page: no page numbers
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  return std::make_unique<QtPrintJob>(std::move(printer));
}

std::unique_ptr<MetafileRecorder> MainWindow::CreateMetafile(const Rect& window) {
  return NewScreenMetafile(window);
}

std::optional<std::string> MainWindow::ClipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard || !clipboard->mimeData() || !clipboard->mimeData()->hasText()) return std::nullopt;
  return clipboard->text().toStdString();
}

ClipboardOutcome MainWindow::CopyText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return {.refused = true};
  clipboard->setText(QString::fromStdString(text));
  return {.refused = clipboard->text().toStdString() != text};
}

ClipboardOutcome MainWindow::CopyClientBitmap() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return {.refused = true};
  // The client area of the frame: everything below the menu bar, the status bar included.
  const int top = menuBar()->isVisible() ? menuBar()->height() : 0;
  QImage image = grab(QRect(0, top, width(), height() - top)).toImage();
  ClipboardOutcome outcome;
  outcome.captureFailed = image.isNull();
  auto* data = new QMimeData;
  data->setImageData(image);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  data->setData("image/png", png);
  clipboard->setMimeData(data);
  outcome.refused = !clipboard->mimeData() || !clipboard->mimeData()->hasFormat("image/png");
  return outcome;
}

ClipboardOutcome MainWindow::CopyMetafile(const std::vector<std::uint8_t>& metafile,
                                          const std::function<void(Surface&)>& draw,
                                          const Rect& box) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return {.refused = true};
  auto* data = new QMimeData;
  data->setData("image/x-wmf", QByteArray(reinterpret_cast<const char*>(metafile.data()),
                                          static_cast<qsizetype>(metafile.size())));
  data->setData("image/svg+xml", DrawingAsSvg(draw, box));
  // And a picture of the plot as the window shows it (no selectors, no status bar), which
  // office suites and image editors paste.
  QByteArray png;
  std::string error;
  if (RenderPlot(m_window->Plot(), "PNG", {m_area->width(), m_area->height(), 96}, png, error))
    data->setData("image/png", png);
  clipboard->setMimeData(data);
  ClipboardOutcome outcome;
  outcome.refused = !clipboard->mimeData() || !clipboard->mimeData()->hasFormat("image/x-wmf");
  return outcome;
}

WriteResult MainWindow::ExportImage(PlotState& plot, const std::string& path, const ImageSize& size,
                                    const std::string& recipe) {
  if (size.width > 0) return RenderPlotToFile(plot, path, size, recipe);
  return RenderPlotToFile(plot, path, {m_area->width(), m_area->height(), 96}, recipe);
}

std::optional<std::string> MainWindow::FigureRecipe(const std::string& path, const std::atomic<bool>* stop) {
  return ReadFigureRecipe(path, stop);
}

std::vector<std::string> MainWindow::FontFamilies() { return InstalledFontFamilies(); }

std::ostream& MainWindow::ScriptOutput() { return *m_scriptOutput; }

}  // namespace torven
