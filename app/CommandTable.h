// The command table: every command id with its name, the menus built from it, and the
// accelerator keys. Menus, shortcuts, the dispatcher and the disabled state all come from it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace torven {

enum CommandId : int {
#define COMMAND(name, id, call) name = id,
#include "app/Commands.def"
#undef COMMAND
};

struct CommandInfo {
  int id;
  const char* idName;  // "ID_FILE_NEW"
  bool handled;        // false: the system has no handler, the item is always disabled
};

// Whether a command's entry in the list of commands names what is done (not NO_HANDLER).
constexpr bool IsHandledEntry(std::string_view call) { return call != "NO_HANDLER"; }
// Whether the window's logic does it (not the window system, nor nothing).
constexpr bool IsWindowEntry(std::string_view call) {
  return IsHandledEntry(call) && call != "BY_PLATFORM";
}

// One line of the menu bar: a top-level menu (depth 0), a submenu (id 0 with a label), an
// item, or a separator (no label). Items follow their menu in order, one depth deeper.
struct MenuEntry {
  int depth;
  const char* label;  // with '&' before the mnemonic; nullptr for a separator
  int id;             // 0 for menus and submenus
};

enum class AcceleratorKey { Character, F1, F9, Tab, BackTab, Escape, Home };
enum class KeyModifiers { None, Ctrl, CtrlShift };

// A key; characters are case-sensitive without modifiers, and upper case with Ctrl.
struct Accelerator {
  AcceleratorKey key;
  char character;  // for AcceleratorKey::Character
  int id;
  KeyModifiers modifiers = KeyModifiers::None;
};

std::span<const CommandInfo> Commands();
std::span<const MenuEntry> MenuBar();
std::span<const Accelerator> Accelerators();
const CommandInfo* FindCommand(int id);
// The command a key press without modifiers gives (none: 0).
int CommandForKey(AcceleratorKey key, char character);
// How a key is written ("E", "Ctrl+Shift+Z", "Esc"), the way menus and key sequences spell it.
std::string KeyText(const Accelerator& a);
// Every key of a command, for its menu item: "E", "Ctrl+O, F"; a letter taken in either case
// is named once, in upper case.
std::string KeysText(int id);

}  // namespace torven
