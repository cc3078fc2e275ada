// Dialogs as data and logic: templates (caption, size, controls by id) from which the
// platform builds real widgets, and the logic of each dialog working on those controls.
#pragma once

#include <span>
#include <cstdint>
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

class CGrid;
struct CSaveOptions;

// Plot Pick: the workspace's datasets by name (every one of them); the choice, -1 for none.
class CPickDataDialog : public CDialogLogic {
 public:
  explicit CPickDataDialog(std::vector<std::string> names) : m_names(std::move(names)) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate("PickDataDialog"); }
  void OnInitDialog(DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;
  int Selection() const { return m_selection; }

 private:
  std::vector<std::string> m_names;
  int m_selection = -1;
};

// Plot Grid: grid lines on or off and the two tick counts, applied to the grid on OK.
class CGridDialog : public CDialogLogic {
 public:
  explicit CGridDialog(CGrid* grid) : m_pGrid(grid) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate("GridDialog"); }
  void OnInitDialog(DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;
  CGrid* m_pGrid;
};

// Data Header: the dataset's name and header, edited with CR LF line breaks; only the
// boxes the user changed are given back.
class CHeaderDialog : public CDialogLogic {
 public:
  const DialogTemplate& Template() const override { return FindDialogTemplate("HeaderDialog"); }
  void OnInitDialog(DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;
  // A carriage return before every line feed, at most 8191 characters in all.
  void SetHeaderText(const std::string& text);
  // Without carriage returns, at most 4095 characters.
  std::string GetHeaderText() const;
  // At most 254 characters.
  std::string GetName() const;

  std::string m_name;
  std::string m_text;
  bool m_bNameModified = false;
  bool m_bTextModified = false;
};

// File Save Options: on a working copy of the workspace's options.
class CSaveOptionsDialog : public CDialogLogic {
 public:
  explicit CSaveOptionsDialog(CSaveOptions* options) : m_pOptions(options) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate("SaveOptionsDialog"); }
  void OnInitDialog(DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;
  CSaveOptions* m_pOptions;
};

constexpr int IDNO = 161;

// A three-way question: Yes (IDOK), No (IDNO), Cancel.
class CVerifyDialog : public CDialogLogic {
 public:
  explicit CVerifyDialog(std::string question) : m_question(std::move(question)) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate("VerifyDialog"); }
  void OnInitDialog(DialogControls& controls) override;

 private:
  std::string m_question;
};

// About: the program, its version, and where partner programs connect.
class CAboutDialog : public CDialogLogic {
 public:
  explicit CAboutDialog(std::string socketPath = "") : m_socketPath(std::move(socketPath)) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate("AboutBox"); }
  void OnInitDialog(DialogControls& controls) override;

 private:
  std::string m_socketPath;
};
