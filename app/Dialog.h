// Dialogs as data and logic: templates (caption, size, controls by id) from which the
// platform builds real widgets, and the logic of each dialog working on those controls.
#pragma once

#include <span>

#include <cstdint>
#include <string>
#include <vector>

#include "plot/Grid.h"

namespace torven {

constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;

// Table: rows of cells set as text, a line a row and a tab between cells, the first line the
// column titles.
enum class ControlKind { Edit, MultiLineEdit, Static, Button, DefaultButton, ListBox, CheckBox,
                         Radio, GroupBox, Table };

struct ControlTemplate {
  ControlKind kind;
  int id;            // -1 for controls no code reaches
  const char* text;  // label, or initial text
  int x, y, width, height;  // dialog units
  bool startsGroup = false;  // the first radio button of a group
};

enum class DialogKind { Input, PickData, Grid, Header, SaveOptions, Verify, About, Import,
                        ArrayImport, Unsaved, Export, Recover, OpenDatabase };

// Each dialog's controls, named once: the templates, the logic, the batch mode and the tests
// use these names.
enum InputControl : int { kInputAnswer = 130, kInputPrompt = 131 };
enum PickDataControl : int { kPickList = 132 };
enum GridControl : int { kGridLines = 133, kGridXticks = 134, kGridYticks = 135 };
enum HeaderControl : int { kHeaderName = 140, kHeaderText = 141 };
enum VerifyControl : int { kVerifyQuestion = 160, kVerifyNo = 161 };
enum SaveOptionsControl : int {
  kHeaderTorven = 170, kHeaderUser, kHeaderNone,
  kDelimitSpace, kDelimitTab, kDelimitComma,
  kFormatExponential, kFormatFloat, kFormatInteger,
  kLineEndDos, kLineEndUnix,
  kUserHeaderText,
};
enum AboutControl : int { kAboutPartners = 190 };
enum ImportDialogControl : int {
  kImportSummary = 200, kImportTable,
  kImportComma, kImportSemicolon, kImportTab, kImportSpace,
  kImportDecimalComma, kImportRefresh, kImportColumns, kImportFirstLine,
  // The file's columns, and the role of the one chosen there (in ColumnRole's order).
  kImportRoleTable, kImportRoleNotRead, kImportRoleX, kImportRoleY, kImportRoleYError,
  kImportRoleXError, kImportRoleYLow, kImportRoleYHigh,
};
enum ArrayImportControl : int { kArraysSummary = 220, kArraysTable, kArraysChoice };
enum OpenDatabaseControl : int {
  kDbServer = 240, kDbList, kDbSummary, kDbTable, kDbPickX, kDbPickY, kDbWhere, kDbTime, kDbUrl,
};
enum ExportControl : int {
  kExportWidth = 230, kExportHeight, kExportDpi,
  kExportPixels, kExportCm, kExportInches,
};

struct DialogTemplate {
  DialogKind kind;
  const char* name;     // the template's name, also the widget's object name
  const char* caption;
  int width, height;    // dialog units
  std::vector<ControlTemplate> controls;
  bool centredText = false;  // static texts centred (a message), else at the top left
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
// Cancel, the close box and Esc end every dialog with kDialogCancel without calling OnOK.
class DialogLogic {
 public:
  virtual ~DialogLogic() = default;
  virtual const DialogTemplate& Template() const = 0;
  virtual void OnInitDialog(DialogControls&) {}
  virtual int OnOK(DialogControls&) { return kDialogOk; }
  // A button other than OK and Cancel: its end code (the Verify dialog's "No"), or
  // KEEP_OPEN for a button that acts within the dialog.
  virtual int OnButton(int id, DialogControls&) { return id; }
  static constexpr int KEEP_OPEN = 0;
  // Whether its Yes changes something outside Torven (a table made in a server): such a
  // question is put to the user even when a recipe from elsewhere queued an answer for it.
  virtual bool ChangesOutside() const { return false; }
};

const DialogTemplate& FindDialogTemplate(DialogKind kind);

// The one-line question behind every typed answer.
class InputDialog : public DialogLogic {
 public:
  // initial: the text the box starts with (a default the user may change).
  explicit InputDialog(std::string prompt, std::string initial = "")
      : m_prompt(std::move(prompt)), m_initial(std::move(initial)) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate(DialogKind::Input); }
  void OnInitDialog(DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;
  const std::string& Answer() const { return m_answer; }

 private:
  std::string m_prompt;
  std::string m_initial;
  std::string m_answer;
};

struct SaveOptions;

// Plot Pick: the workspace's datasets by name (every one of them); the choice, -1 for none.
class PickDataDialog : public DialogLogic {
 public:
  explicit PickDataDialog(std::vector<std::string> names) : m_names(std::move(names)) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate(DialogKind::PickData); }
  void OnInitDialog(DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;
  int Selection() const { return m_selection; }

 private:
  std::vector<std::string> m_names;
  int m_selection = -1;
};

// Plot Grid: grid lines on or off and the two tick counts, shown from the settings given and
// read back into them on OK.
class GridDialog : public DialogLogic {
 public:
  explicit GridDialog(const GridSettings& settings) : m_settings(settings) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate(DialogKind::Grid); }
  void OnInitDialog(DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;
  const GridSettings& Settings() const { return m_settings; }

 private:
  GridSettings m_settings;
};

// Data Header: the dataset's name and header, edited with CR LF line breaks; only the
// boxes the user changed are given back.
class HeaderDialog : public DialogLogic {
 public:
  const DialogTemplate& Template() const override { return FindDialogTemplate(DialogKind::Header); }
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
  bool m_nameModified = false;
  bool m_textModified = false;
};

// File Save Options: on a working copy of the workspace's options.
class SaveOptionsDialog : public DialogLogic {
 public:
  explicit SaveOptionsDialog(SaveOptions* options) : m_options(options) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate(DialogKind::SaveOptions); }
  void OnInitDialog(DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;
  SaveOptions* m_options;
};

// A three-way question: Yes (kDialogOk), No (kVerifyNo), Cancel; or, as the Unsaved dialog, Save
// (kDialogOk), Discard (kVerifyNo), Cancel.
class VerifyDialog : public DialogLogic {
 public:
  explicit VerifyDialog(std::string question, DialogKind kind = DialogKind::Verify, bool changesOutside = false)
      : m_question(std::move(question)), m_kind(kind), m_changesOutside(changesOutside) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate(m_kind); }
  void OnInitDialog(DialogControls& controls) override;
  bool ChangesOutside() const override { return m_changesOutside; }

 private:
  std::string m_question;
  DialogKind m_kind;
  bool m_changesOutside;
};

// About: the program, its version, and where partner programs connect.
class AboutDialog : public DialogLogic {
 public:
  explicit AboutDialog(std::string socketPath = "") : m_socketPath(std::move(socketPath)) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate(DialogKind::About); }
  void OnInitDialog(DialogControls& controls) override;

 private:
  std::string m_socketPath;
};

}  // namespace torven
