// torven: the plot window, started with the files named on the command line.
#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/BatchMode.h"
#include "platform/MainWindow.h"

namespace {
void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: torven [FILE]...\n"
               "       torven --export OUT [--size WxH] [--answer TEXT]... [FILE | --expr TEXT |\n"
               "              --cmd ID]...\n"
               "Opens each FILE in order: workspace files (.tvw), Forth files (.4th) and\n"
               "text data files (anything else; \".dat\" is added to a name without a\n"
               "period). A name is split further at commas, tabs and line feeds.\n"
               "\n"
               "With --export, runs without a window: files, expressions (Math > Expression)\n"
               "and commands (by id) in order; each question asked on the way takes the next\n"
               "--answer (none left: Cancel; the Verify question takes yes, no or cancel).\n"
               "Then writes OUT: .png, .svg or .pdf the plot (default 800x600), any other\n"
               "extension the active dataset as File Save writes it. Message boxes go to\n"
               "standard error, status texts to standard output; the exit status is 1 when a\n"
               "message box was shown or OUT could not be written.\n");
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      Usage(stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      std::printf("torven 0.1.0\n");
      return 0;
    }
    files.push_back(argv[i]);
  }
  if (IsBatchMode(files)) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // fonts and images, no display
    QGuiApplication app(argc, argv);
    return RunBatch(files);
  }
  // Without a display there is nothing to show the window on: say so rather than abort.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "torven: no display (DISPLAY is not set)\n");
    return 1;
  }
  QApplication app(argc, argv);
  MainWindow window(files);
  window.show();
  return app.exec();
}
