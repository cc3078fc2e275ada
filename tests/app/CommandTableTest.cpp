// The command table: menus, items, separators, keys, and the commands without a handler.
#include "app/CommandTable.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>
#include <vector>
#include <string>

using namespace torven;

// One walk over the flat list checks depths, ids and labels; a second gathers the entries of depth
// 1 between headings and checks where the separators stand.
TEST(CommandTable, TheMenuBarIsWellFormed) {
  std::set<int> items;
  std::vector<const MenuEntry*> menu;  // the entries of the menu or submenu being read
  // A separator is an entry without a label. It needs an entry before it and a labelled one after
  // it, so two in a row fail at the first.
  auto checkSeparators = [&](const std::vector<const MenuEntry*>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i]->label) continue;
      EXPECT_TRUE(i > 0 && i + 1 < entries.size() && entries[i + 1]->label)
          << "a separator opens, ends or doubles a menu near entry " << i;
    }
  };
  const auto bar = MenuBar();
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar[0].depth, 0);
  for (std::size_t i = 0; i < bar.size(); ++i) {
    const MenuEntry& e = bar[i];
    // Past the end the depth counts as 0, so a heading that is the last entry fails as empty too.
    const int next = i + 1 < bar.size() ? bar[i + 1].depth : 0;
    if (e.id == 0 && e.label) {
      // A menu or submenu: it has entries one level deeper.
      EXPECT_EQ(next, e.depth + 1) << e.label << " is empty";
      continue;
    }
    EXPECT_GT(e.depth, 0);
    if (!e.label) continue;
    EXPECT_NE(FindCommand(e.id), nullptr) << e.label;
    EXPECT_TRUE(items.insert(e.id).second) << e.label << " appears twice";
    EXPECT_NE(std::string(e.label).find('&'), std::string::npos) << e.label << " has no mnemonic";
  }
  for (std::size_t i = 0; i < bar.size(); ++i) {
    // An entry of another depth ends the run gathered so far. In a menu with a submenu, the
    // entries before and after the submenu's own are thus checked as separate runs.
    if (bar[i].depth != 1) {
      checkSeparators(menu);
      menu.clear();
    }
    if (bar[i].depth == 1) menu.push_back(&bar[i]);
  }
  // No further heading follows the last menu, so its run is checked here.
  checkSeparators(menu);
  EXPECT_STREQ(FindCommand(ID_FILE_NEW)->idName, "ID_FILE_NEW");
}

TEST(CommandTable, KeysAreCaseSensitiveCharactersNamedKeysAndCtrlKeys) {
  // The key, character and modifiers together identify a shortcut; the same letter with and
  // without Ctrl may therefore serve two commands.
  std::set<std::tuple<AcceleratorKey, char, KeyModifiers>> keys;
  for (const Accelerator& a : Accelerators()) {
    EXPECT_TRUE(keys.insert({a.key, a.character, a.modifiers}).second) << KeyText(a)
                                                                        << " is on two commands";
    ASSERT_NE(FindCommand(a.id), nullptr) << a.id;
    EXPECT_TRUE(FindCommand(a.id)->handled) << a.id;  // a key never runs a disabled command
  }
  EXPECT_EQ(CommandForKey(AcceleratorKey::Character, 'E'), ID_PLOT_EXTREMA);
  EXPECT_EQ(CommandForKey(AcceleratorKey::Character, 'e'), ID_PLOT_EXTREMA);
  EXPECT_EQ(CommandForKey(AcceleratorKey::Character, '.'), ID_SYMBOL_TOGGLE);
  // 0 means that no command has the key, which is why 0 cannot be a command's id.
  EXPECT_EQ(CommandForKey(AcceleratorKey::Character, 'x'), 0);
  EXPECT_EQ(CommandForKey(AcceleratorKey::Tab, 0), ID_VIEW_FORWARD);
  EXPECT_EQ(CommandForKey(AcceleratorKey::BackTab, 0), ID_VIEW_BACK);
  EXPECT_EQ(KeysText(ID_VIEW_BACK), "Shift+Tab");
  EXPECT_EQ(CommandForKey(AcceleratorKey::Escape, 0), ID_UNDO_ZOOM);
  EXPECT_EQ(CommandForKey(AcceleratorKey::F1, 0), ID_HELP_ABOUT);
  EXPECT_EQ(CommandForKey(AcceleratorKey::F9, 0), ID_FILE_SAVE);
  EXPECT_EQ(CommandForKey(AcceleratorKey::Home, 0), ID_VIEW_HOME);
  // The lookup without modifiers must not find a shortcut that needs Ctrl.
  EXPECT_EQ(CommandForKey(AcceleratorKey::Character, 'Z'), 0);  // Ctrl+Z only
  // What the menus show: both cases of a letter once, the Ctrl keys first.
  const std::pair<int, const char*> shown[] = {
      {ID_PLOT_EXTREMA, "E"},           {ID_FILE_OPEN, "Ctrl+O, F"},
      {ID_FILE_SAVE, "F9"},             {ID_EDIT_REDO, "Ctrl+Shift+Z"},
      {ID_FILE_SAVE_SESSION, "Ctrl+S"},
      {ID_UNDO_ZOOM, "Esc"},            {ID_ARITH_ADD, "+"},
      {ID_VIEW_HOME, "Home"},           {ID_VIEW_BACK, "Shift+Tab"},
  };
  // The text is built from the accelerator table, so moving a key there changes what is expected
  // here.
  for (const auto& [id, text] : shown) EXPECT_EQ(KeysText(id), text) << id;
}
