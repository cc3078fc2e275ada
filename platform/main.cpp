// torven: the plot window, started with the files named on the command line.
#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/ExchangeSocket.h"
#include "io/SaveJournal.h"
#include "platform/BatchMode.h"
#include "platform/MainWindow.h"
#include "io/FigureRecipe.h"
#include "platform/PlotImage.h"

using namespace torven;

namespace {
// Read end first, write end second. The pair sits at namespace scope because the signal handler is
// a lambda without captures, which sigaction takes as a plain function pointer, so it can reach
// the write end only through a global.
int g_quitPipe[2] = {-1, -1};

// SIGTERM, SIGINT and SIGHUP end the program as closing the window does, so that what it
// leaves behind (the partner socket) is removed; a running script or read is stopped first.
void QuitOnSignals(QApplication& app) {
  // Non-blocking, so that a full pipe makes the handler's write fail at once instead of hanging
  // the program inside a signal; close-on-exec, so that programs started from here don't inherit
  // the ends. When the pipe can't be made, no handler is installed and the signals keep the action
  // they had.
  if (pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, &app);
  // Quit runs here as ordinary code of the event loop. It could not be called from the handler,
  // which may interrupt the program halfway through an allocation or a Qt call.
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { MainWindow::Quit(); });
  struct sigaction action {};
  // A handler may call only async-signal-safe functions; write is one, so a single byte is all
  // that passes to the event loop.
  action.sa_handler = [](int) {
    const char byte = 1;
    (void)!write(g_quitPipe[1], &byte, 1);
  };
  // No further signals are blocked while the handler runs. The flags stay zero from the braces
  // above: without SA_RESTART, a blocking system call that a signal interrupts can return with
  // EINTR.
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// The text is itself the format string and no arguments follow it, so a percent sign added to it
// must be written twice.
void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: torven [--exchange-socket PATH] [FILE]...\n"
               "       torven --export OUT [--size WxH] [--dpi N] [--answer TEXT]... [FILE |\n"
               "              --expr TEXT | --cmd ID]...\n"
               "       torven --recipe FIGURE\n"
               "Opens each FILE in order: sessions (.tvs), workspace files (.tvw), Forth files\n"
               "(.4th), figures Torven made (.png, .svg, .pdf: it offers to make them again\n"
               "from the recipe they carry), ClickHouse tables\n"
               "(clickhouse://HOST:PORT/DB.TABLE?x=COLUMN&y=COLUMN&where=CONDITION: a dataset\n"
               "kept there, drawn from what the server makes of each view) and text data\n"
               "files (anything else; \".dat\" is added to a name without a period). A name\n"
               "is split further at commas, tabs and line feeds. --recipe prints the recipe a\n"
               "figure carries: a Forth script of the window's words that makes the figure\n"
               "again (torven RECIPE.4th --export FIGURE).\n"
               "\n"
               "With --export, runs without a window: files, expressions (Math > Expression)\n"
               "and commands (by id) in order; each question asked on the way takes the next\n"
               "--answer (none left: Cancel; the Verify question takes yes, no or cancel).\n"
               "Then writes OUT: .svg, .pdf, .png or another image kind Qt writes here (.jpg,\n"
               ".bmp, .tiff, .webp, ...) the plot (default 800x600 pixels at 96 dpi; with\n"
               "--dpi 300 fonts, lines and margins are 300/96 times as many pixels), .wmf a\n"
               "metafile, .tvs a session (every dataset, the plot, its views and look), .tvw a\n"
               "workspace file of every dataset and the plot, any other\n"
               "extension the active dataset as File Save writes it. Message\n"
               "boxes go to standard error, status texts to standard output; the exit status\n"
               "is 1 when a message box was shown or OUT could not be written.\n"
               "\n"
               "Command ids of the analysis: Join 23, Prune 24 (answer: n, visible or\n"
               "missing), Deriv 62, Area 63, Bin 64 (bins[,min,max]), Sort 65, Swap x,y 66,\n"
               "Smooth 67 (window[,order]), Fit: Polynomial 80 (degree), Linear 203,\n"
               "Exponential 204, Power 205, Gaussian 206 (start values), User formula 207\n"
               "(formula; start values); FFT: Forward 90,\n"
               "Inverse 91, Magnitude spectrum 200, Power spectrum 201; Complex: Magnitude\n"
               "100, Phase 101, Conjugate 102, Real(Y) 103, Imag(Y) 104, Make complex 202;\n"
               "Paste 57637, Copy Data 208, Copy Fit Report 218, Undo 209, Redo 210.\n"
               "\n"
               "Command ids of the plot: Home 211, Save Workspace 212, Save Session 223, Save\n"
               "Session As 224, Save Recipe 225, Open Database 226 (a clickhouse:// address),\n"
               "Fetch Visible 227 (the rows in view of a dataset kept in a database),\n"
               "Follow 228 (the last span of x, or N p for points, then every SECONDS),\n"
               "Export 213, Titles 214\n"
               "(title; x title; y title[; right y title]; x^2, x_{i}, \\alpha, \\mu, \\pm,\n"
               "\\deg, \\times, \\AA ... in titles and names), Legend 215 (best, top right, top\n"
               "left, bottom right, bottom left, outside right or none), Ticks 216 (equal or\n"
               "rounded), Scale 217 (none, x, y or xy: logarithmic axes), Style 219 (font;\n"
               "size in points; line width; marker size or auto), Axes 220 (the active\n"
               "dataset on the left, right or right log y axis), Panels 221 (count 1-4[;\n"
               "panel of the active dataset]), Error bars 222 (on or off; error columns are\n"
               "read with a letter: 1 2 3e, 1 2 3x 4e, 1 2 3l 4h).\n"
               "\n"
               "Partner programs of the same user drive the window through a Unix domain\n"
               "socket, $XDG_RUNTIME_DIR/torven-PID.sock (else torven-UID/ in the temporary\n"
               "folder), or the path given with --exchange-socket PATH. Each command is an\n"
               "8-byte record, little-endian: the command id (4 bytes) and lParam (4 bytes);\n"
               "when it has been handled, the window writes the id (4 bytes) back. Command 150\n"
               "twice (the low, then the high 16 bits of a key) attaches the shared memory\n"
               "object /torven-KEY (8 lowercase hex digits, at least 256 bytes, this user's);\n"
               "151 plots the dataset in it, 152 writes the active dataset into it; with\n"
               "lParam 1, commands 30, 33, 34, 48, 57601, 61 and those of the analysis that\n"
               "take an answer read their parameters from\n"
               "it. build/torven-partner is a client for the shell.\n");
}
}  // namespace

// The order matters: options that only print come first, then the choice of batch or window, and
// only then a Qt application object, since the two modes need different ones. The exit status is 0
// after printing, 1 for a missing recipe or display, 2 for an unknown option, and otherwise what
// the batch run or the event loop returns.
int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string socketPath;
  // Arguments not handled here go into files unchanged and in order, the batch options among them.
  // For example, "a.dat --exchange-socket /tmp/s b.dat" leaves a.dat and b.dat in files and /tmp/s
  // in socketPath.
  for (int i = 1; i < argc; ++i) {
    // As the last argument, with no path after it, the option isn't matched and lands in files,
    // where the window mode refuses it as unknown. Given twice, the later path wins.
    if (!std::strcmp(argv[i], "--exchange-socket") && i + 1 < argc) {
      socketPath = argv[++i];
      continue;
    }
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      Usage(stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      std::printf("torven %s\n", TORVEN_VERSION);
      return 0;
    }
    if (!std::strcmp(argv[i], "--recipe") && i + 1 < argc) {
      // The recipe a figure carries, as it was embedded (read from its bytes: no display).
      const std::optional<std::string> recipe = ReadFigureRecipe(argv[i + 1]);
      if (!recipe) {
        // Goes to standard error, so that standard output redirected to a script file receives
        // nothing but a recipe.
        std::fprintf(stderr, "torven: %s carries no Torven recipe\n", TerminalSafe(argv[i + 1]).c_str());
        return 1;
      }
      // Another's recipe may hold terminal commands: they are shown, not obeyed.
      std::fputs(TerminalSafe(*recipe).c_str(), stdout);
      return 0;
    }
    files.push_back(argv[i]);
  }
  // Decided before any application object exists, because Qt reads the platform to use when that
  // object is constructed.
  if (IsBatchMode(files)) {
    // The final 0 keeps a value already in the environment, so a caller can still choose another
    // platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // fonts and images, no display
    // A batch run prints only what concerns its work: not Qt's note that the runtime
    // folder is missing (cron, CI), which changes nothing here.
    static QtMessageHandler qtHandler = qInstallMessageHandler(nullptr);
    // The handler must be a plain function, so the lambda captures nothing; it can use qtHandler
    // because that is static.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
      if (text.startsWith("QStandardPaths: ")) return;
      if (qtHandler) qtHandler(type, context, text);
      else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    });
    // Without widgets, the GUI application is enough; its event loop is not started here, and
    // RunBatch does the work directly.
    QGuiApplication app(argc, argv);
    for (const LeftoverSave& save : TakeLeftoverSaves())
      std::fprintf(stderr, "torven: %s\n", DescribeLeftoverSave(save).c_str());
    return RunBatch(files);
  }
  // Without a display there is nothing to show the window on: say so rather than abort.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "torven: no display (DISPLAY is not set)\n");
    return 1;
  }
  // Checked only after the batch branch, whose own options also begin with two dashes. A name with
  // a single dash passes as a file.
  for (const std::string& a : files)
    if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "torven: unknown option %s\n", a.c_str());
      return 2;
    }
  QApplication app(argc, argv);
  // Installed before the window is built: a signal during startup leaves its byte in the pipe
  // until the event loop runs.
  QuitOnSignals(app);
  // Declared after app, so that it is destroyed first: widgets must not outlive the application
  // object.
  MainWindow window({});
  std::string error;
  // Both steps report through the same error string. If no default path is found, the test below
  // stops at the empty path, and the message printed is that of the first step. Either failure
  // costs only the exchange; the window still opens.
  if (socketPath.empty()) socketPath = DefaultExchangeSocketPath(&error);
  if (socketPath.empty() || !window.StartExchange(socketPath, &error))
    std::fprintf(stderr, "torven: no exchange with partner programs: %s\n", error.c_str());
  window.show();
  // Inside the event loop, the window shown: a file that never ends (a pipe, a script that
  // loops) can be stopped with Esc, and a signal ends the program even while a box is open.
  QTimer::singleShot(0, &window, [&window, files] {
    for (const LeftoverSave& save : TakeLeftoverSaves()) {
      // Asked again before each box, since a signal may have asked the program to end while the
      // previous one was open.
      if (MainWindow::Quitting()) return;
      window.MessageBox(DescribeLeftoverSave(save));
    }
    if (!MainWindow::Quitting()) window.Window().OpenCommandLineFiles(files);
  });
  return app.exec();
}
