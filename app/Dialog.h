// Dialogs as data and logic: templates (caption, size, controls by id) from which the
// platform builds real widgets, and the logic of each dialog working on those controls.
#pragma once

#include <span>
#include <string>
#include <vector>

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

enum class ControlKind { Edit, MultiLineEdit, Static, Button, DefaultButton, ListBox, CheckBox,
                         Radio, GroupBox };

struct ControlTemplate {
  ControlKind kind;
  int id;            // -1 for controls no code reaches
  const char* text;  // label, or initial text
  int x, y, width, height;  // dialog units
  bool startsGroup = false;  // the first radio button of a group
};

struct DialogTemplate {
  const char* name;
  const char* caption;
  int width, height;  // dialog units
  std::vector<ControlTemplate> controls;
};

// The dialog's controls, by id, as the logic sees them.
class DialogControls {
 public:
  virtual ~DialogControls() = default;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual std::string GetText(int id) = 0;
  virtual void SetCheck(int id, bool checked) = 0;
  virtual bool IsChecked(int id) = 0;
  virtual bool IsModified(int id) = 0;  // changed by the user, not by SetText
  virtual void AddString(int id, const std::string& text) = 0;
  virtual int GetCurSel(int id) = 0;  // -1 when nothing is selected
  virtual void SetFocus(int id) = 0;
};

// A dialog's logic: OnInitDialog fills the controls; OnOK reads them and gives the end code.
// Cancel, the close box and Esc end every dialog with IDCANCEL without calling OnOK.
class CDialogLogic {
 public:
  virtual ~CDialogLogic() = default;
  virtual const DialogTemplate& Template() const = 0;
  virtual void OnInitDialog(DialogControls&) {}
  virtual int OnOK(DialogControls&) { return IDOK; }
  // A button other than OK and Cancel: its end code (the Verify dialog's "No").
  virtual int OnButton(int id, DialogControls&) { return id; }
};

const DialogTemplate& FindDialogTemplate(const std::string& name);
std::span<const DialogTemplate> DialogTemplates();

// The one-line question behind every typed answer.
class CInputDialog : public CDialogLogic {
 public:
  explicit CInputDialog(std::string prompt) : m_prompt(std::move(prompt)) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate("InputDialog"); }
  void OnInitDialog(DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;
  const std::string& Answer() const { return m_answer; }

 private:
  std::string m_prompt;
  std::string m_answer;
};
