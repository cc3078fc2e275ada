// The command table: ids, menus and accelerator keys.
#include "app/CommandTable.h"

#include <algorithm>
#include <vector>

namespace torven {

namespace {

// Keeps the commands, the menu lines and the keys as constant arrays and answers lookups over them
// by linear scan. The command rows are expanded from Commands.def, the same list the header turns
// into the CommandId enum, so an entry added there reaches both. The id is what joins the arrays:
// a menu line or a key names a command by id, FindCommand turns an id into its row, CommandForKey
// goes from a key press to an id, and KeysText goes back from an id to the text of its keys.
// Nothing here changes at run time, so no call has to come before another.
constexpr CommandInfo kCommands[] = {
#define COMMAND(name, id, call) {name, #name, IsHandledEntry(#call)},
#include "app/Commands.def"
#undef COMMAND
};

// Nesting is told by depth and order alone: a line belongs to the nearest line above it that is
// one depth shallower. "&Metafile" at depth 2 hangs under "&Copy" at depth 1, which hangs under
// "&Edit" at depth 0, so moving a line can put it in another menu. An id of 0 stands both for a
// submenu and for a separator; the null label tells them apart.
constexpr MenuEntry kMenuBar[] = {
    {0, "&File", 0},
    {1, "&New", ID_FILE_NEW},
    {1, "&Open", ID_FILE_OPEN},
    {1, "Open &Database...", ID_FILE_OPEN_DATABASE},
    {1, "Save Sessio&n", ID_FILE_SAVE_SESSION},
    {1, "Save Session &As...", ID_FILE_SAVE_SESSION_AS},
    {1, "Save Re&cipe...", ID_FILE_SAVE_RECIPE},
    {1, "&Save", ID_FILE_SAVE},
    {1, "Save &Workspace", ID_FILE_SAVE_WORKSPACE},
    {1, "&Export...", ID_FILE_EXPORT},
    {1, "Save Op&tions", ID_SAVE_OPTIONS},
    {1, nullptr, 0},
    {1, "&Print", ID_FILE_PRINT},
    {1, nullptr, 0},
    {1, "E&xit", ID_APP_EXIT},
    {0, "&Edit", 0},
    {1, "&Undo", ID_EDIT_UNDO},
    {1, "&Redo", ID_EDIT_REDO},
    {1, nullptr, 0},
    {1, "&Copy", 0},
    {2, "&Metafile", ID_COPY_METAFILE},
    {2, "&Bitmap", ID_COPY_BITMAP},
    {2, "&Data", ID_EDIT_COPY_DATA},
    {2, "&Fit report", ID_EDIT_COPY_FIT_REPORT},
    {1, "&Paste", ID_EDIT_PASTE},
    {0, "&Data", 0},
    {1, "&Header", ID_DATA_HEADER},
    {1, "&Rename", ID_DATA_RENAME},
    {1, "&Delete", ID_DATA_DELETE},
    {1, "D&uplicate", ID_DATA_DUPLICATE},
    {1, "&Fetch Visible", ID_DATA_FETCH_VISIBLE},
    {1, "&Join", ID_DATA_JOIN},
    {1, "&Prune", ID_DATA_PRUNE},
    {0, "&Plot", 0},
    {1, "&View", 0},
    {2, "&Cartesian", ID_VIEW_CARTESIAN},
    {2, "&Polar", ID_VIEW_POLAR},
    {2, nullptr, 0},
    {2, "&Aspect", ID_VIEW_ASPECT},
    {2, nullptr, 0},
    {2, "&Back", ID_VIEW_BACK},
    {2, "&Forward", ID_VIEW_FORWARD},
    {2, "&Home", ID_VIEW_HOME},
    {2, "Follo&w", ID_VIEW_FOLLOW},
    {1, "&Extrema", ID_PLOT_EXTREMA},
    {1, "&Pick", ID_PLOT_PICK},
    {1, "&Drop", ID_PLOT_DROP},
    {1, "&Grid", ID_PLOT_GRID},
    {1, "T&icks", ID_PLOT_TICKS},
    {1, "Sc&ale", ID_PLOT_SCALE},
    {1, "&Titles", ID_PLOT_TITLES},
    {1, "&Legend", ID_PLOT_LEGEND},
    {1, "St&yle", ID_PLOT_STYLE},
    {1, "A&xes", ID_PLOT_AXES},
    {1, "Pa&nels", ID_PLOT_PANELS},
    {1, "&Color", ID_PLOT_COLOR},
    {1, "&Symbol", 0},
    {2, "&Line", ID_SYMBOL_LINE},
    {2, "&Point", ID_SYMBOL_POINT},
    {2, "L&ine+Pt", ID_SYMBOL_LINE_POINT},
    {2, "&Stick", ID_SYMBOL_STICK},
    {2, "&Toggle", ID_SYMBOL_TOGGLE},
    {2, "&Error bars", ID_SYMBOL_ERROR_BARS},
    {0, "&Math", 0},
    {1, "&Template", ID_MATH_TEMPLATE},
    {1, "Exp&ression", ID_MATH_EXPRESSION},
    {1, "&Arithmetic", 0},
    {2, "&Add", ID_ARITH_ADD},
    {2, "&Subtract", ID_ARITH_SUBTRACT},
    {2, "&Multiply", ID_ARITH_MULTIPLY},
    {2, "&Divide", ID_ARITH_DIVIDE},
    {1, "&Fit", 0},
    {2, "&Linear", ID_FIT_LINEAR},
    {2, "&Polynomial", ID_FIT_POLYNOMIAL},
    {2, "&Exponential", ID_FIT_EXPONENTIAL},
    {2, "Po&wer", ID_FIT_POWER},
    {2, "&Gaussian", ID_FIT_GAUSSIAN},
    {2, "&User formula", ID_FIT_FORMULA},
    {1, "&Deriv", ID_MATH_DERIV},
    {1, "&Area", ID_MATH_AREA},
    {1, "&Bin", ID_MATH_BIN},
    {1, "S&ort", ID_MATH_SORT},
    {1, "S&wap x,y", ID_MATH_SWAP},
    {1, "&Smooth", ID_MATH_SMOOTH},
    {1, "FF&T", 0},
    {2, "&Forward", ID_FFT_FORWARD},
    {2, "&Inverse", ID_FFT_INVERSE},
    {2, "&Magnitude spectrum", ID_FFT_MAGNITUDE},
    {2, "&Power spectrum", ID_FFT_POWER},
    {1, "&Complex", 0},
    {2, "&Magnitude", ID_COMPLEX_MAGNITUDE},
    {2, "&Phase", ID_COMPLEX_PHASE},
    {2, "&Conjugate", ID_COMPLEX_CONJUGATE},
    {2, "&Real(Y)", ID_COMPLEX_REAL},
    {2, "&Imag(Y)", ID_COMPLEX_IMAG},
    {2, "Make c&omplex", ID_COMPLEX_MAKE},
    {0, "&Help", 0},
    {1, "&About...", ID_HELP_ABOUT},
};

// Leaves the modifiers at their default, None, so a key made this way is one CommandForKey can
// find. Keys with Ctrl are written out in full instead.
constexpr Accelerator Key(char c, int id) { return {AcceleratorKey::Character, c, id}; }

// Letters without modifiers are entered in both cases because CommandForKey compares characters
// exactly; with one of the two missing, Caps Lock or Shift would silence the key. The same
// character may appear again under other modifiers: C alone is Color while Ctrl+C copies the
// metafile, and Ctrl+S and Ctrl+Shift+S differ by their modifiers alone. Two entries with equal
// key, character and modifiers would clash, and for plain keys the earlier one would win.
constexpr Accelerator kAccelerators[] = {
    Key('C', ID_PLOT_COLOR),      Key('c', ID_PLOT_COLOR),
    Key('D', ID_PLOT_DROP),       Key('d', ID_PLOT_DROP),
    Key('E', ID_PLOT_EXTREMA),    Key('e', ID_PLOT_EXTREMA),
    Key('F', ID_FILE_OPEN),       Key('f', ID_FILE_OPEN),
    Key('G', ID_PLOT_GRID),       Key('g', ID_PLOT_GRID),
    Key('H', ID_DATA_HEADER),     Key('h', ID_DATA_HEADER),
    Key('I', ID_PLOT_PICK),       Key('i', ID_PLOT_PICK),
    Key('R', ID_MATH_EXPRESSION), Key('r', ID_MATH_EXPRESSION),
    Key('T', ID_MATH_TEMPLATE),   Key('t', ID_MATH_TEMPLATE),
    Key('+', ID_ARITH_ADD),       Key('-', ID_ARITH_SUBTRACT),
    Key('*', ID_ARITH_MULTIPLY),  Key('/', ID_ARITH_DIVIDE),
    Key('.', ID_SYMBOL_TOGGLE),
    {AcceleratorKey::F1, 0, ID_HELP_ABOUT},
    {AcceleratorKey::F9, 0, ID_FILE_SAVE},
    {AcceleratorKey::Tab, 0, ID_VIEW_FORWARD},
    {AcceleratorKey::BackTab, 0, ID_VIEW_BACK},
    {AcceleratorKey::Escape, 0, ID_UNDO_ZOOM},
    // The desktop's usual keys, beside the single letters.
    {AcceleratorKey::Home, 0, ID_VIEW_HOME},
    {AcceleratorKey::Character, 'O', ID_FILE_OPEN, KeyModifiers::Ctrl},
    {AcceleratorKey::Character, 'S', ID_FILE_SAVE_SESSION, KeyModifiers::Ctrl},
    {AcceleratorKey::Character, 'S', ID_FILE_SAVE_WORKSPACE, KeyModifiers::CtrlShift},
    {AcceleratorKey::Character, 'E', ID_FILE_EXPORT, KeyModifiers::CtrlShift},
    {AcceleratorKey::Character, 'P', ID_FILE_PRINT, KeyModifiers::Ctrl},
    {AcceleratorKey::Character, 'C', ID_COPY_METAFILE, KeyModifiers::Ctrl},
    {AcceleratorKey::Character, 'Z', ID_EDIT_UNDO, KeyModifiers::Ctrl},
    {AcceleratorKey::Character, 'Z', ID_EDIT_REDO, KeyModifiers::CtrlShift},
    {AcceleratorKey::Character, 'Q', ID_APP_EXIT, KeyModifiers::Ctrl},
};

}  // namespace

// The spans look straight into the static arrays, so nothing is copied and they stay valid for the
// whole run.
std::span<const CommandInfo> Commands() { return kCommands; }
std::span<const MenuEntry> MenuBar() { return kMenuBar; }
std::span<const Accelerator> Accelerators() { return kAccelerators; }

// The pointer leads into the static table: the caller doesn't own it and may keep it.
const CommandInfo* FindCommand(int id) {
  for (const CommandInfo& c : kCommands)
    if (c.id == id) return &c;
  // An id that has no row gives null, so a caller must check before reading the name or the
  // handled flag.
  return nullptr;
}

// Answers for plain keys alone. 'O' gives 0 although Ctrl+O is in the table, because that entry's
// modifiers rule it out; whoever handles Ctrl keys has to walk Accelerators() and compare the
// modifiers too.
int CommandForKey(AcceleratorKey key, char character) {
  // The character counts for Character keys and is ignored for named ones, so F9 gives Save
  // whatever character comes with it.
  for (const Accelerator& a : kAccelerators)
    if (a.modifiers == KeyModifiers::None && a.key == key &&
        (key != AcceleratorKey::Character || a.character == character))
      return a.id;
  // 0 means no command, the same value that menus and separators carry as their id.
  return 0;
}

// KeysText relies on the two cases of a letter coming out as the same text here, so a change to
// the spelling can also change which keys it treats as duplicates.
std::string KeyText(const Accelerator& a) {
  // The prefix is empty without modifiers, so a plain key is written as its name alone.
  std::string text = a.modifiers == KeyModifiers::Ctrl        ? "Ctrl+"
                     : a.modifiers == KeyModifiers::CtrlShift ? "Ctrl+Shift+"
                                                              : "";
  switch (a.key) {
    case AcceleratorKey::Character:
      // Lower case letters are shifted to upper case by hand, independent of the locale: 'e' is
      // 101 - 97 + 65 = 69, which is 'E'. Signs such as '+' and '/' pass unchanged.
      return text + static_cast<char>(a.character >= 'a' && a.character <= 'z'
                                          ? a.character - 'a' + 'A'
                                          : a.character);
    case AcceleratorKey::F1: return text + "F1";
    case AcceleratorKey::F9: return text + "F9";
    case AcceleratorKey::Tab: return text + "Tab";
    // The Shift is part of this key's name and not one of its modifiers, which are None in the
    // table.
    case AcceleratorKey::BackTab: return text + "Shift+Tab";
    case AcceleratorKey::Escape: return text + "Esc";
    case AcceleratorKey::Home: return text + "Home";
  }
  // Reached when the key is none of the cases above; the text is then just the prefix. A new
  // AcceleratorKey needs its own case to be named.
  return text;
}

// For ID_FILE_OPEN the table holds F, f and Ctrl+O. F goes into plain, f is dropped as the same
// text, Ctrl+O goes into ctrl, and the result is "Ctrl+O, F".
std::string KeysText(int id) {
  // E and e are one key to the reader; the Ctrl keys go first, as menus usually show them.
  std::vector<std::string> ctrl, plain;
  for (const Accelerator& a : kAccelerators) {
    if (a.id != id) continue;
    // Ctrl+Shift keys are sorted in with the Ctrl ones, since whatever isn't None goes there.
    std::vector<std::string>& keys = a.modifiers == KeyModifiers::None ? plain : ctrl;
    // Compares the written text and not the character, which is what makes 'F' and 'f' one key.
    // Table order is kept within both lists.
    if (std::find(keys.begin(), keys.end(), KeyText(a)) == keys.end()) keys.push_back(KeyText(a));
  }
  // From here on ctrl holds the whole list, Ctrl keys in front.
  ctrl.insert(ctrl.end(), plain.begin(), plain.end());
  std::string text;
  // The separator goes before a key once text holds something, so there is none at either end.
  for (const std::string& key : ctrl) text += (text.empty() ? "" : ", ") + key;
  // Empty for a command without a key.
  return text;
}

}  // namespace torven
