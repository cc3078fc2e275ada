// The command table: menus, items, separators, keys, and the commands without a handler.
#include "app/CommandTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {
// The labels under a top-level menu, submenus in brackets, separators as "-".
std::string MenuText(const char* menu) {
  std::string text;
  bool inside = false;
  for (const MenuEntry& e : MenuBar()) {
    if (e.depth == 0) {
      inside = std::string(e.label) == menu;
      continue;
    }
    if (!inside) continue;
    if (!text.empty()) text += e.depth == 2 ? "," : " | ";
    text += e.label ? e.label : "-";
  }
  return text;
}
}  // namespace

TEST(CommandTable, MenusInOrderWithTheirSeparators) {
  std::vector<std::string> top;
  for (const MenuEntry& e : MenuBar())
    if (e.depth == 0) top.push_back(e.label);
  EXPECT_EQ(top, (std::vector<std::string>{"&File", "&Edit", "&Data", "&Plot", "&Math", "&Help"}));
  EXPECT_EQ(MenuText("&File"), "&New | &Open | &Save | Save Op&tions | - | &Print | - | E&xit");
  EXPECT_EQ(MenuText("&Plot"),
            "&View,&Cartesian,&Polar,-,&Aspect,-,&Back,&Forward | &Extrema | &Pick | &Drop | "
            "&Grid | &Color | &Symbol,&Line,&Point,L&ine+Pt,&Stick,&Toggle");
  EXPECT_EQ(MenuText("&Math"),
            "&Template | Exp&ression | &Arithmetic,&Add,&Subtract,&Multiply,&Divide | "
            "&Fit,&Polynomial | &Deriv | &Area | &Bin | S&ort | S&wap x,y | &Smooth | "
            "FF&T,&Forward,&Inverse | &Complex,&Magnitude,&Phase,&Conjugate,&Real(Y),&Imag(Y)");
}

TEST(CommandTable, EveryItemIsACommandAndTheUnhandledOnesAreKnown) {
  std::set<int> unhandled;
  for (const MenuEntry& e : MenuBar()) {
    if (e.id == 0) continue;
    const CommandInfo* c = FindCommand(e.id);
    ASSERT_NE(c, nullptr) << e.label;
    if (!c->handled) unhandled.insert(e.id);
  }
  EXPECT_EQ(unhandled, (std::set<int>{ID_EDIT_PASTE, ID_DATA_JOIN, ID_DATA_PRUNE, ID_FIT_POLYNOMIAL,
                                      ID_MATH_DERIV, ID_MATH_AREA, ID_MATH_BIN, ID_MATH_SORT,
                                      ID_FFT_FORWARD, ID_FFT_INVERSE, ID_COMPLEX_MAGNITUDE,
                                      ID_COMPLEX_PHASE, ID_COMPLEX_CONJUGATE, ID_COMPLEX_REAL,
                                      ID_COMPLEX_IMAG}));
  for (int id : {ID_VIEW_REDRAW, ID_UNDO_ZOOM, ID_EXCHANGE_ATTACH, ID_EXCHANGE_RECEIVE, ID_EXCHANGE_SEND})
    EXPECT_TRUE(FindCommand(id) && FindCommand(id)->handled) << id;
  EXPECT_STREQ(FindCommand(ID_FILE_NEW)->idName, "ID_FILE_NEW");
}

TEST(CommandTable, KeysAreCaseSensitiveCharactersAndFourNamedKeys) {
  EXPECT_EQ(Accelerators().size(), 27u);
  EXPECT_EQ(CommandForKey(AcceleratorKey::Character, 'E'), ID_PLOT_EXTREMA);
  EXPECT_EQ(CommandForKey(AcceleratorKey::Character, 'e'), ID_PLOT_EXTREMA);
  EXPECT_EQ(CommandForKey(AcceleratorKey::Character, '.'), ID_SYMBOL_TOGGLE);
  EXPECT_EQ(CommandForKey(AcceleratorKey::Character, 'x'), 0);
  EXPECT_EQ(CommandForKey(AcceleratorKey::Tab, 0), ID_VIEW_FORWARD);
  EXPECT_EQ(CommandForKey(AcceleratorKey::Escape, 0), ID_UNDO_ZOOM);
  EXPECT_EQ(CommandForKey(AcceleratorKey::F1, 0), ID_HELP_ABOUT);
  EXPECT_EQ(CommandForKey(AcceleratorKey::F9, 0), ID_FILE_SAVE);
  for (const Accelerator& a : Accelerators()) EXPECT_NE(a.id, ID_VIEW_BACK);  // no key for Back
}
