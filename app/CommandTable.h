// The command table: every command id with its name, the menus built from it, and the
// accelerator keys. Menus, shortcuts, the dispatcher and the disabled state all come from it.
#pragma once

#include <span>
#include <string_view>

enum CommandId : int {
  ID_SAVE_OPTIONS = 10,
  ID_COPY_BITMAP = 15,
  ID_COPY_METAFILE = 16,
  ID_DATA_HEADER = 20,
  ID_DATA_DELETE = 21,
  ID_DATA_DUPLICATE = 22,
  ID_DATA_JOIN = 23,
  ID_DATA_PRUNE = 24,
  ID_PLOT_EXTREMA = 30,
  ID_PLOT_PICK = 31,
  ID_PLOT_DROP = 32,
  ID_PLOT_GRID = 33,
  ID_PLOT_COLOR = 34,
  ID_VIEW_CARTESIAN = 40,
  ID_VIEW_POLAR = 41,
  ID_VIEW_REDRAW = 42,
  ID_VIEW_BACK = 43,
  ID_VIEW_FORWARD = 44,
  ID_VIEW_ASPECT = 48,
  ID_SYMBOL_LINE = 50,
  ID_SYMBOL_POINT = 51,
  ID_SYMBOL_LINE_POINT = 52,
  ID_SYMBOL_STICK = 53,
  ID_SYMBOL_TOGGLE = 54,
  ID_MATH_TEMPLATE = 60,
  ID_MATH_EXPRESSION = 61,
  ID_MATH_DERIV = 62,
  ID_MATH_AREA = 63,
  ID_MATH_BIN = 64,
  ID_MATH_SORT = 65,
  ID_MATH_SWAP = 66,
  ID_MATH_SMOOTH = 67,
  ID_ARITH_ADD = 70,
  ID_ARITH_SUBTRACT = 71,
  ID_ARITH_MULTIPLY = 72,
  ID_ARITH_DIVIDE = 73,
  ID_FIT_POLYNOMIAL = 80,
  ID_FFT_FORWARD = 90,
  ID_FFT_INVERSE = 91,
  ID_COMPLEX_MAGNITUDE = 100,
  ID_COMPLEX_PHASE = 101,
  ID_COMPLEX_CONJUGATE = 102,
  ID_COMPLEX_REAL = 103,
  ID_COMPLEX_IMAG = 104,
  ID_HELP_ABOUT = 110,
  ID_UNDO_ZOOM = 111,
  ID_EXCHANGE_ATTACH = 150,
  ID_EXCHANGE_RECEIVE = 151,
  ID_EXCHANGE_SEND = 152,
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_SAVE = 57603,
  ID_FILE_PRINT = 57607,
  ID_EDIT_PASTE = 57637,
  ID_APP_EXIT = 57665,
};

struct CommandInfo {
  int id;
  const char* idName;  // "ID_FILE_NEW"
  bool handled;        // false: the system has no handler, the item is always disabled
};

// One line of the menu bar: a top-level menu (depth 0), a submenu (id 0 with a label), an
// item, or a separator (no label). Items follow their menu in order, one depth deeper.
struct MenuEntry {
  int depth;
  const char* label;  // with '&' before the mnemonic; nullptr for a separator
  int id;             // 0 for menus and submenus
};

enum class AcceleratorKey { Character, F1, F9, Tab, Escape };

// A key without modifiers; characters are case-sensitive.
struct Accelerator {
  AcceleratorKey key;
  char character;  // for AcceleratorKey::Character
  int id;
};

std::span<const CommandInfo> Commands();
std::span<const MenuEntry> MenuBar();
std::span<const Accelerator> Accelerators();
const CommandInfo* FindCommand(int id);
// The command a key press gives (none: 0).
int CommandForKey(AcceleratorKey key, char character);
