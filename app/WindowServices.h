// What the plot window needs of the windowing platform: message boxes, status panes,
// repainting, modal dialogs, file dialogs and a stream for script output.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "app/Dialog.h"
#include "plot/Surface.h"

class WindowServices {
 public:
  virtual ~WindowServices() = default;
  // A message box with an OK button and the program's name as caption.
  virtual void MessageBox(const std::string& text) = 0;
  virtual void SetPaneText(int pane, const std::string& text) = 0;
  // Repaints the whole client area.
  virtual void Invalidate() = 0;
  // Runs the dialog modally; its end code (IDOK, IDCANCEL or a button's id).
  virtual int RunDialog(CDialogLogic& dialog) = 0;
  // The open-file dialog with a filter list ("Name|*.ext|…|"); the chosen file's name
  // without its folder, the chosen folder having become the current directory; nothing
  // on Cancel.
  virtual std::optional<std::string> AskOpenFile(const std::string& filters) = 0;
  // The colour dialog, starting at black: the chosen colour, or nothing on Cancel.
  virtual std::optional<Color> AskColor() = 0;
  // Where Forth scripts write.
  virtual std::ostream& ScriptOutput() = 0;
  // Runs work that may take long (a script, an expression over many points) so that the
  // user can stop it through g_forthInterrupt and the window stays painted; no other
  // command runs meanwhile. The flag is cleared first.
  virtual void RunStoppable(const std::function<void()>& work) = 0;
};

// Asks prompt in the Input dialog: the answer, or nothing on Cancel.
std::optional<std::string> AskInput(WindowServices& services, const std::string& prompt);
