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
#include <QPainter>
#include <QStatusBar>
#include <QSvgRenderer>

#include <iostream>
#include <map>

#include "app/CommandTable.h"
#include "platform/Icon.h"
#include "platform/QtDialog.h"
#include "platform/QtSurface.h"

QString ProgramName() {
  QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return name.isEmpty() ? QStringLiteral("torven") : name;
}

PlotArea::PlotArea(MainWindow* owner) : QWidget(owner), m_owner(owner) {
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void PlotArea::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  QtSurface surface(painter, width(), logicalDpiX());
  m_owner->Window().OnPaint(surface, RECT{0, 0, width(), height()}, event->rect().isEmpty());
}

void PlotArea::mouseMoveEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  m_owner->Window().OnMouseMove(p.x(), p.y());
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

MainWindow::MainWindow(std::vector<std::string> arguments) {
  setWindowTitle("TORVEN");
  setWindowIcon(TorvenIcon());
  resize(800, 600);
  m_area = new PlotArea(this);
  setCentralWidget(m_area);
  for (int i = 0; i < 3; ++i) {
    m_panes[i] = new QLabel(this);
    if (i > 0) m_panes[i]->setFixedWidth(80);
    statusBar()->addWidget(m_panes[i], i == 0 ? 1 : 0);
  }
  m_window = std::make_unique<CPlotWindow>(*this, std::move(arguments));
  BuildMenus();
  setAcceptDrops(true);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) m_window->OpenFile(url.toLocalFile().toStdString());
  event->acceptProposedAction();
}

MainWindow::~MainWindow() = default;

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
        connect(action, &QAction::triggered, this, [this, id] { m_window->OnCommand(id); });
      }
      action->setObjectName(QString::number(id));
    }
  }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // The accelerators take no modifier: Ctrl+E is not E.
  const auto modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  int id = 0;
  if (modifiers == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_F1: id = CommandForKey(AcceleratorKey::F1, 0); break;
      case Qt::Key_F9: id = CommandForKey(AcceleratorKey::F9, 0); break;
      case Qt::Key_Tab: id = CommandForKey(AcceleratorKey::Tab, 0); break;
      case Qt::Key_Escape: id = CommandForKey(AcceleratorKey::Escape, 0); break;
      default:
        if (event->text().size() == 1 && event->text()[0].unicode() < 128)
          id = CommandForKey(AcceleratorKey::Character, event->text()[0].toLatin1());
    }
  }
  if (id && m_window->HasHandler(id)) {
    m_window->OnCommand(id);
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::MessageBox(const std::string& text) {
  QMessageBox::information(this, ProgramName(), QString::fromStdString(text), QMessageBox::Ok);
}

void MainWindow::SetPaneText(int pane, const std::string& text) {
  if (pane >= 0 && pane < 3) m_panes[pane]->setText(QString::fromStdString(text));
}

QString MainWindow::PaneText(int pane) const { return m_panes[pane]->text(); }

void MainWindow::Invalidate() {
  if (m_area) m_area->update();
}

int MainWindow::RunDialog(CDialogLogic& dialog) { return RunQtDialog(dialog, this); }

std::optional<std::string> MainWindow::AskOpenFile(const std::string& filters) {
  // "Name|*.ext|Name|*.ext|" as Qt's "Name (*.ext);;Name (*.ext)".
  QStringList parts = QString::fromStdString(filters).split('|', Qt::SkipEmptyParts);
  QStringList list;
  for (int i = 0; i + 1 < parts.size(); i += 2) list << parts[i] + " (" + parts[i + 1] + ")";
  QString path = QFileDialog::getOpenFileName(this, tr("Open"), QDir::currentPath(), list.join(";;"));
  if (path.isEmpty()) return std::nullopt;
  QFileInfo info(path);
  QDir::setCurrent(info.absolutePath());  // the chosen folder becomes the current directory
  return info.fileName().toStdString();
}

std::ostream& MainWindow::ScriptOutput() { return std::cout; }
