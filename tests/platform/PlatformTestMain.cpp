// Test main for code that draws with Qt or shows widgets: an offscreen application when no
// platform is chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Settings go to a test folder, empty at the start, never to the user's own.
  QStandardPaths::setTestModeEnabled(true);
  QSettings("Torven", "Torven").clear();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
