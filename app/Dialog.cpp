// Dialog templates and the logic of the dialogs.
#include "app/Dialog.h"

#include <cstdio>
#include <cstdlib>


#include "data/Dataset.h"
#include "data/SaveOptions.h"
#include "plot/Grid.h"

namespace torven {

namespace {

using K = ControlKind;

// Layout of each dialog as plain data, looked up by kind. Coordinates are in dialog units, as x,
// y, width, height within the dialog. Controls that the logic reads or fills carry a named id; -1
// marks fixed labels and frames, so several of them may share it.
const std::vector<DialogTemplate>& Templates() {
  // Built on the first call and constant afterwards, so references into it stay good for the rest
  // of the run. A trailing true inside a control marks the radio button that starts a group, while
  // a true after the control list centres the static texts. Verify, Unsaved and Recover share the
  // ids kDialogOk, kVerifyNo and kVerifyQuestion, which is what lets VerifyDialog serve all three
  // with one set of logic.
  static const std::vector<DialogTemplate> templates = {
      {DialogKind::Input, "InputDialog", "Input", 229, 90,
       {{K::Edit, kInputAnswer, "", 7, 48, 215, 14},
        {K::DefaultButton, kDialogOk, "OK", 50, 69, 50, 14},
        {K::Button, kDialogCancel, "Cancel", 129, 69, 50, 14},
        {K::Static, kInputPrompt, "Enter the input.", 11, 12, 207, 23}}},
      {DialogKind::PickData, "PickDataDialog", "Dataset List", 229, 90,
       {{K::ListBox, kPickList, "", 7, 7, 215, 56},
        {K::DefaultButton, kDialogOk, "OK", 50, 69, 50, 14},
        {K::Button, kDialogCancel, "Cancel", 129, 69, 50, 14}}},
      {DialogKind::Grid, "GridDialog", "Grid Specifications", 122, 71,
       {{K::Static, -1, "Grid Lines", 7, 7, 40, 10},
        {K::Edit, kGridXticks, "", 7, 22, 30, 12},
        {K::Static, -1, "# x tics", 42, 24, 40, 10},
        {K::Edit, kGridYticks, "", 7, 38, 30, 12},
        {K::Static, -1, "# y tics", 42, 40, 40, 10},
        {K::DefaultButton, kDialogOk, "OK", 7, 53, 50, 14},
        {K::Button, kDialogCancel, "Cancel", 65, 53, 50, 14},
        {K::CheckBox, kGridLines, "", 50, 7, 10, 10}}},
      {DialogKind::Header, "HeaderDialog", "View/Edit Dataset Header", 247, 152,
       {{K::MultiLineEdit, kHeaderText, "", 5, 20, 236, 108},
        {K::Edit, kHeaderName, "", 5, 5, 104, 12},
        {K::DefaultButton, kDialogOk, "Ok", 60, 133, 50, 14},
        {K::Button, kDialogCancel, "Cancel", 137, 133, 50, 14}}},
      {DialogKind::SaveOptions, "SaveOptionsDialog", "Save Options", 257, 173,
       {{K::GroupBox, -1, "Header", 7, 7, 115, 70},
        {K::Radio, kHeaderTorven, "Torven", 14, 20, 50, 10, true},
        {K::Radio, kHeaderUser, "User", 14, 35, 40, 10},
        {K::Edit, kUserHeaderText, "", 55, 34, 60, 12},
        {K::Radio, kHeaderNone, "None", 14, 50, 50, 10},
        {K::GroupBox, -1, "Delimiter", 135, 7, 115, 70},
        {K::Radio, kDelimitSpace, "Space", 142, 20, 50, 10, true},
        {K::Radio, kDelimitTab, "Tab", 142, 35, 50, 10},
        {K::Radio, kDelimitComma, "Comma", 142, 50, 50, 10},
        {K::GroupBox, -1, "Number Format", 7, 82, 115, 65},
        {K::Radio, kFormatExponential, "Exponential", 14, 95, 80, 10, true},
        {K::Radio, kFormatFloat, "Floating point", 14, 110, 80, 10},
        {K::Radio, kFormatInteger, "Integer", 14, 125, 80, 10},
        {K::GroupBox, -1, "CR/LF", 135, 82, 115, 50},
        {K::Radio, kLineEndDos, "DOS", 142, 95, 50, 10, true},
        {K::Radio, kLineEndUnix, "Unix", 142, 110, 50, 10},
        {K::DefaultButton, kDialogOk, "OK", 70, 152, 50, 14},
        {K::Button, kDialogCancel, "Cancel", 137, 152, 50, 14}}},
      {DialogKind::Verify, "VerifyDialog", "Verify", 212, 65,
       {{K::Button, kDialogOk, "Yes", 20, 44, 50, 14},
        {K::DefaultButton, kVerifyNo, "No", 81, 44, 50, 14},
        {K::Button, kDialogCancel, "Cancel", 142, 44, 50, 14},
        {K::Static, kVerifyQuestion, "", 7, 10, 198, 25}},
       true},
      {DialogKind::Export, "ExportDialog", "Export", 200, 90,
       {{K::Static, -1, "Width", 7, 10, 40, 10},
        {K::Edit, kExportWidth, "", 50, 8, 60, 12},
        {K::Static, -1, "Height", 7, 26, 40, 10},
        {K::Edit, kExportHeight, "", 50, 24, 60, 12},
        {K::Static, -1, "DPI", 7, 42, 40, 10},
        {K::Edit, kExportDpi, "", 50, 40, 60, 12},
        {K::GroupBox, -1, "Unit", 120, 4, 72, 52},
        {K::Radio, kExportPixels, "Pixels", 126, 16, 60, 10, true},
        {K::Radio, kExportCm, "cm", 126, 28, 60, 10},
        {K::Radio, kExportInches, "Inches", 126, 40, 60, 10},
        {K::DefaultButton, kDialogOk, "OK", 40, 68, 50, 14},
        {K::Button, kDialogCancel, "Cancel", 110, 68, 50, 14}}},
      {DialogKind::Unsaved, "UnsavedDialog", "Unsaved Data", 212, 65,
       {{K::DefaultButton, kDialogOk, "Save", 20, 44, 50, 14},
        {K::Button, kVerifyNo, "Discard", 81, 44, 50, 14},
        {K::Button, kDialogCancel, "Cancel", 142, 44, 50, 14},
        {K::Static, kVerifyQuestion, "", 7, 10, 198, 25}},
       true},
      {DialogKind::Recover, "RecoverDialog", "Restore Work", 212, 65,
       {{K::DefaultButton, kDialogOk, "Restore", 20, 44, 50, 14},
        {K::Button, kVerifyNo, "Discard", 81, 44, 50, 14},
        {K::Button, kDialogCancel, "Later", 142, 44, 50, 14},
        {K::Static, kVerifyQuestion, "", 7, 10, 198, 25}},
       true},
      {DialogKind::Import, "ImportDialog", "Import Data", 320, 300,
       {{K::Static, kImportSummary, "", 7, 7, 306, 20},
        {K::Table, kImportTable, "", 7, 30, 306, 110},
        {K::GroupBox, -1, "Delimiter", 7, 145, 150, 55},
        {K::Radio, kImportComma, "Comma", 14, 157, 60, 10, true},
        {K::Radio, kImportSemicolon, "Semicolon", 80, 157, 70, 10},
        {K::Radio, kImportTab, "Tab", 14, 171, 60, 10},
        {K::Radio, kImportSpace, "Spaces", 80, 171, 70, 10},
        {K::CheckBox, kImportDecimalComma, "Decimal comma", 14, 185, 100, 10},
        {K::Button, kImportRefresh, "Preview", 163, 150, 45, 14},
        {K::Static, -1, "First data line:", 212, 152, 68, 10},
        {K::Edit, kImportFirstLine, "", 282, 150, 31, 12},
        {K::Static, -1, "Columns (x first, 0 for the row number; each other one a y):", 163, 168,
         150, 18},
        {K::Edit, kImportColumns, "", 163, 186, 150, 12},
        {K::Table, kImportRoleTable, "", 7, 205, 150, 70},
        {K::GroupBox, -1, "Role of the column chosen", 163, 202, 150, 73},
        {K::Radio, kImportRoleNotRead, "Not read", 170, 214, 65, 10, true},
        {K::Radio, kImportRoleX, "x", 170, 228, 65, 10},
        {K::Radio, kImportRoleY, "y", 170, 242, 65, 10},
        {K::Radio, kImportRoleYError, "y error (\u00b1)", 170, 256, 65, 10},
        {K::Radio, kImportRoleXError, "x error (\u00b1)", 240, 214, 70, 10},
        {K::Radio, kImportRoleYLow, "y error below", 240, 228, 70, 10},
        {K::Radio, kImportRoleYHigh, "y error above", 240, 242, 70, 10},
        {K::DefaultButton, kDialogOk, "OK", 100, 281, 50, 14},
        {K::Button, kDialogCancel, "Cancel", 170, 281, 50, 14}}},
      {DialogKind::ArrayImport, "ArrayImportDialog", "Import Array", 320, 200,
       {{K::Static, kArraysSummary, "", 7, 7, 306, 20},
        {K::Table, kArraysTable, "", 7, 30, 306, 110},
        {K::Static, -1,
         "Array and columns (its path, then x first, 0 for the row number; each other one a y):",
         7, 146, 306, 18},
        {K::Edit, kArraysChoice, "", 7, 164, 306, 12},
        {K::DefaultButton, kDialogOk, "OK", 100, 181, 50, 14},
        {K::Button, kDialogCancel, "Cancel", 170, 181, 50, 14}}},
      {DialogKind::OpenDatabase, "OpenDatabaseDialog", "Open Database", 320, 262,
       {{K::Static, -1, "Server:", 7, 9, 30, 10},
        {K::Edit, kDbServer, "", 40, 7, 218, 12},
        {K::Button, kDbList, "List", 263, 6, 50, 14},
        {K::Static, kDbSummary, "", 7, 24, 306, 10},
        {K::Table, kDbTable, "", 7, 36, 306, 120},
        {K::Static, -1, "Use as:", 7, 162, 60, 10},
        {K::Radio, kDbPickX, "x", 70, 162, 25, 10, true},
        {K::Radio, kDbPickY, "y", 100, 162, 25, 10},
        {K::CheckBox, kDbTime, "x is a time (seconds since 1970)", 140, 162, 173, 10},
        {K::Static, -1, "WHERE:", 7, 180, 30, 10},
        {K::Edit, kDbWhere, "", 40, 178, 273, 12},
        {K::Static, -1, "Address:", 7, 198, 32, 10},
        {K::Edit, kDbUrl, "", 40, 196, 273, 12},
        {K::Static, -1, "The address is made from the choices above, or typed.", 40, 212, 273, 10},
        {K::DefaultButton, kDialogOk, "OK", 100, 241, 50, 14},
        {K::Button, kDialogCancel, "Cancel", 170, 241, 50, 14}}},
      {DialogKind::About, "AboutBox", "About TORVEN", 220, 90,
       {{K::Static, -1, "TORVEN for Linux", 7, 10, 130, 10},
        {K::Static, -1, "Version " TORVEN_VERSION, 7, 25, 130, 10},
        {K::Static, kAboutPartners, "", 7, 40, 206, 20},
        {K::DefaultButton, kDialogOk, "OK", 85, 68, 50, 14}},
       true},
  };
  return templates;
}

}  // namespace

// Linear search by kind; the order of the table does not matter. The reference points into the
// static table, so callers may keep it but must not expect a copy.
const DialogTemplate& FindDialogTemplate(DialogKind kind) {
  for (const DialogTemplate& t : Templates())
    if (kind == t.kind) return t;
  // Reached when a DialogKind is added without a row in Templates(). There is no template to
  // return by reference, so the program stops here.
  std::abort();  // every kind has its template: a programming error, never input
}

// The old answer is cleared first, because Cancel never calls OnOK: after a cancelled run Answer()
// is empty instead of holding the text of an earlier run.
void InputDialog::OnInitDialog(DialogControls& controls) {
  m_answer.clear();
  controls.SetText(kInputPrompt, m_prompt);
  // With no initial text the box keeps what its template gives it, which is empty.
  if (!m_initial.empty()) controls.SetText(kInputAnswer, m_initial);
  controls.SetFocus(kInputAnswer);
}

int InputDialog::OnOK(DialogControls& controls) {
  // The first line of the box, whole: a text is never cut (what takes it refuses what is
  // too long for it, as the expression compiler does beyond its 255 characters).
  std::string text = controls.GetText(kInputAnswer);
  // When there is no line break find_first_of gives npos, and substr then takes the whole text.
  // "12\r\n34" gives "12"; a text that begins with a line break gives an empty answer.
  m_answer = text.substr(0, text.find_first_of("\r\n"));
  return kDialogOk;
}

// Resets the choice before the list is filled, so a cancelled dialog reports -1 even if the object
// was used before. The names go in by their order in m_names.
void PickDataDialog::OnInitDialog(DialogControls& controls) {
  m_selection = -1;
  for (const std::string& name : m_names) controls.AddString(kPickList, name);
  controls.SetFocus(kPickList);
}

int PickDataDialog::OnOK(DialogControls& controls) {
  // May be -1, since OK can be pressed with nothing selected. The end code is kDialogOk all the
  // same, so a caller has to check Selection() before using it as an index.
  m_selection = controls.GetCurSel(kPickList);
  return kDialogOk;
}

// Shows the settings held in the dialog's own copy; the caller's GridSettings are not touched, and
// the result is fetched through Settings().
void GridDialog::OnInitDialog(DialogControls& controls) {
  controls.SetCheck(kGridLines, m_settings.lines);
  char text[16];
  // The width of 3 pads on the left, so 5 is shown as two blanks and "5"; TextToInt skips those
  // blanks when the box is read back. Sixteen bytes hold any 32-bit int with its sign and the
  // closing zero.
  std::snprintf(text, sizeof text, "%3d", m_settings.xTicks);
  controls.SetText(kGridXticks, text);
  std::snprintf(text, sizeof text, "%3d", m_settings.yTicks);
  controls.SetText(kGridYticks, text);
  controls.SetFocus(kGridLines);
}

namespace {
// As the standard decimal conversion: blanks, a sign, digits up to the first other
// character; no digits give 0. Saturates instead of overflowing.
int TextToInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // Only one sign is taken, and the index moves past it whether it is plus or minus. In "--5" the
  // second minus is not a digit, so the result is 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  // Digits stop being added once v has reached 1000000000, so v stays below ten thousand million
  // and cannot overflow a long long. The remaining digits are still walked over. "3000000000" is
  // gathered in full and then limited to 2147483647 below.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (v < 1000000000LL) v = v * 10 + (text[i] - '0');
  if (v > 2147483647LL) v = 2147483647LL;
  // The limit was applied before the sign, so the lowest result is -2147483647, and the negation
  // is done in long long.
  return static_cast<int>(negative ? -v : v);
}
}  // namespace

// Takes the numbers as typed, without a range check: an empty box gives 0, "12x" gives 12 and "-3"
// gives -3. Whoever uses Settings() has to cope with zero and negative tick counts.
int GridDialog::OnOK(DialogControls& controls) {
  m_settings.lines = controls.IsChecked(kGridLines);
  m_settings.xTicks = TextToInt(controls.GetText(kGridXticks).substr(0, 254));
  m_settings.yTicks = TextToInt(controls.GetText(kGridYticks).substr(0, 254));
  return kDialogOk;
}

// Turns line feeds into the CR LF breaks the edit box works with: "a\nb" becomes the four
// characters "a\r\nb". GetHeaderText takes the carriage returns out again.
void HeaderDialog::SetHeaderText(const std::string& text) {
  m_text.clear();
  for (char c : text) {
    if (c == '\n') {
      // Tests the room for the carriage return alone; the line feed has its own test below. If
      // just one place is left, the text ends with a lone carriage return, which GetHeaderText
      // drops.
      if (m_text.size() + 1 > 8191) break;
      m_text += '\r';
    }
    if (m_text.size() + 1 > 8191) break;
    m_text += c;
  }
}

// Works on m_text whether or not the user edited it. The limit is applied after the carriage
// returns are removed, so they do not use up any of the 4095.
std::string HeaderDialog::GetHeaderText() const {
  std::string text;
  for (char c : m_text) {
    if (c == '\r') continue;
    text += c;
  }
  return std::string(CutText(text, 4095));
}

std::string HeaderDialog::GetName() const { return std::string(CutText(m_name, 254)); }

void HeaderDialog::OnInitDialog(DialogControls& controls) {
  controls.SetText(kHeaderName, m_name);
  controls.SetText(kHeaderText, m_text);
  // Cleared on each opening and set only in OnOK, so after Cancel both flags are false and the
  // caller knows there is nothing to take over.
  m_nameModified = m_textModified = false;
}

int HeaderDialog::OnOK(DialogControls& controls) {
  // Filling the boxes with SetText does not count as a change. A box the user left alone is not
  // read back, so its member keeps exactly the text it had, even if the widget would return it in
  // another form.
  m_nameModified = controls.IsModified(kHeaderName);
  m_textModified = controls.IsModified(kHeaderText);
  // Cut to the fields' sizes at a character boundary, never inside a UTF-8 character.
  if (m_nameModified) m_name = CutText(controls.GetText(kHeaderName), 255);
  if (m_textModified) m_text = CutText(controls.GetText(kHeaderText), 8195);
  return kDialogOk;
}

namespace {
// The radio buttons of each group, in id order: header, delimiter, number format, line end.
constexpr int kGroups[4][3] = {{kHeaderTorven, kHeaderUser, kHeaderNone},
                               {kDelimitSpace, kDelimitTab, kDelimitComma},
                               {kFormatExponential, kFormatFloat, kFormatInteger},
                               {kLineEndDos, kLineEndUnix, 0}};
// Maps a row of kGroups to the option it sets. The case order must match the row order, or a
// button would change another group's option. The pointer leads into o itself, so writing through
// it changes the options.
int* Field(SaveOptions& o, int group) {
  switch (group) {
    case 0: return &o.m_headerKind;
    case 1: return &o.m_delimiter;
    case 2: return &o.m_format;
    default: return &o.m_lineEnd;
  }
}
}  // namespace

void SaveOptionsDialog::OnInitDialog(DialogControls& controls) {
  for (int g = 0; g < 4; ++g) {
    int value = *Field(*m_options, g);
    // Each option holds the position of its button in the row: m_delimiter 1 checks kDelimitTab
    // and unchecks the other two. The loop ends at id 0, which fills the unused third place of the
    // line end row. A value that matches no position leaves the group with nothing checked.
    for (int b = 0; b < 3 && kGroups[g][b]; ++b) controls.SetCheck(kGroups[g][b], b == value);
  }
  controls.SetText(kUserHeaderText, m_options->m_userHeader);
}

int SaveOptionsDialog::OnOK(DialogControls& controls) {
  // The last selected button of a group wins; a group with none leaves its field.
  for (int g = 0; g < 4; ++g)
    for (int b = 0; b < 3 && kGroups[g][b]; ++b)
      if (controls.IsChecked(kGroups[g][b])) *Field(*m_options, g) = b;
  // Stored whichever header button is chosen, so the typed header is kept even when User is not
  // selected. All changes go straight into the object behind m_options, which must outlive the
  // dialog.
  m_options->m_userHeader = controls.GetText(kUserHeaderText);
  return kDialogOk;
}

void VerifyDialog::OnInitDialog(DialogControls& controls) {
  controls.SetText(kVerifyQuestion, m_question);
  // The focus follows the default button of the template: No for Verify, so that Enter alone does
  // not agree to the question, and kDialogOk (Save or Restore) for the other kinds. No needs no
  // handler here, as the inherited OnButton returns its id as the end code.
  controls.SetFocus(m_kind == DialogKind::Verify ? kVerifyNo : kDialogOk);
}

void AboutDialog::OnInitDialog(DialogControls& controls) {
  // An empty path means there is no place to name, and the line is left blank.
  controls.SetText(kAboutPartners, m_socketPath.empty() ? "" : "Partner programs connect at " + m_socketPath);
}

}  // namespace torven
