// torven: the plot window, started with the files named on the command line.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/MainWindow.h"

namespace {
void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: torven [FILE]...\n"
               "Opens each FILE in order: workspace files (.tvw), Forth files (.4th) and\n"
               "text data files (anything else; \".dat\" is added to a name without a\n"
               "period). A name is split further at commas, tabs and line feeds.\n");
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
