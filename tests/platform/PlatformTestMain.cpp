// Test main for code that draws with Qt or shows widgets: an offscreen application when no
// platform is chosen.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Settings and the save journal go to a folder of this process's own, empty at the start,
  // never to the user's and never to one that tests running beside this one share.
  std::string folder = (std::filesystem::temp_directory_path() / "torven-test-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 2;
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
  int result = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
