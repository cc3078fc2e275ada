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

const std::vector<DialogTemplate>& Templates() {
  static const std::vector<DialogTemplate> templates = {
      {DialogKind::Input, "InputDialog", "Input", 229, 90,
       {{K::Edit, IDC_INPUT_ANSWER, "", 7, 48, 215, 14},
        {K::DefaultButton, IDOK, "OK", 50, 69, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 129, 69, 50, 14},
        {K::Static, IDC_INPUT_PROMPT, "Enter the input.", 11, 12, 207, 23}}},
      {DialogKind::PickData, "PickDataDialog", "Dataset List", 229, 90,
       {{K::ListBox, IDC_PICK_LIST, "", 7, 7, 215, 56},
        {K::DefaultButton, IDOK, "OK", 50, 69, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 129, 69, 50, 14}}},
      {DialogKind::Grid, "GridDialog", "Grid Specifications", 122, 71,
       {{K::Static, -1, "Grid Lines", 7, 7, 40, 10},
        {K::Edit, IDC_GRID_XTICKS, "", 7, 22, 30, 12},
        {K::Static, -1, "# x tics", 42, 24, 40, 10},
        {K::Edit, IDC_GRID_YTICKS, "", 7, 38, 30, 12},
        {K::Static, -1, "# y tics", 42, 40, 40, 10},
        {K::DefaultButton, IDOK, "OK", 7, 53, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 65, 53, 50, 14},
        {K::CheckBox, IDC_GRID_LINES, "", 50, 7, 10, 10}}},
      {DialogKind::Header, "HeaderDialog", "View/Edit Dataset Header", 247, 152,
       {{K::MultiLineEdit, IDC_HEADER_TEXT, "", 5, 20, 236, 108},
        {K::Edit, IDC_HEADER_NAME, "", 5, 5, 104, 12},
        {K::DefaultButton, IDOK, "Ok", 60, 133, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 137, 133, 50, 14}}},
      {DialogKind::SaveOptions, "SaveOptionsDialog", "Save Options", 257, 173,
       {{K::GroupBox, -1, "Header", 7, 7, 115, 70},
        {K::Radio, IDC_HEADER_TORVEN, "Torven", 14, 20, 50, 10, true},
        {K::Radio, IDC_HEADER_USER, "User", 14, 35, 40, 10},
        {K::Edit, IDC_USER_HEADER_TEXT, "", 55, 34, 60, 12},
        {K::Radio, IDC_HEADER_NONE, "None", 14, 50, 50, 10},
        {K::GroupBox, -1, "Delimiter", 135, 7, 115, 70},
        {K::Radio, IDC_DELIMIT_SPACE, "Space", 142, 20, 50, 10, true},
        {K::Radio, IDC_DELIMIT_TAB, "Tab", 142, 35, 50, 10},
        {K::Radio, IDC_DELIMIT_COMMA, "Comma", 142, 50, 50, 10},
        {K::GroupBox, -1, "Number Format", 7, 82, 115, 65},
        {K::Radio, IDC_FORMAT_EXPONENTIAL, "Exponential", 14, 95, 80, 10, true},
        {K::Radio, IDC_FORMAT_FLOAT, "Floating point", 14, 110, 80, 10},
        {K::Radio, IDC_FORMAT_INTEGER, "Integer", 14, 125, 80, 10},
        {K::GroupBox, -1, "CR/LF", 135, 82, 115, 50},
        {K::Radio, IDC_LINE_END_DOS, "DOS", 142, 95, 50, 10, true},
        {K::Radio, IDC_LINE_END_UNIX, "Unix", 142, 110, 50, 10},
        {K::DefaultButton, IDOK, "OK", 70, 152, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 137, 152, 50, 14}}},
      {DialogKind::Verify, "VerifyDialog", "Verify", 212, 65,
       {{K::Button, IDOK, "Yes", 20, 44, 50, 14},
        {K::DefaultButton, IDNO, "No", 81, 44, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 142, 44, 50, 14},
        {K::Static, IDC_VERIFY_QUESTION, "", 7, 10, 198, 25}},
       true},
      {DialogKind::Export, "ExportDialog", "Export", 200, 90,
       {{K::Static, -1, "Width", 7, 10, 40, 10},
        {K::Edit, IDC_EXPORT_WIDTH, "", 50, 8, 60, 12},
        {K::Static, -1, "Height", 7, 26, 40, 10},
        {K::Edit, IDC_EXPORT_HEIGHT, "", 50, 24, 60, 12},
        {K::Static, -1, "DPI", 7, 42, 40, 10},
        {K::Edit, IDC_EXPORT_DPI, "", 50, 40, 60, 12},
        {K::GroupBox, -1, "Unit", 120, 4, 72, 52},
        {K::Radio, IDC_EXPORT_PIXELS, "Pixels", 126, 16, 60, 10, true},
        {K::Radio, IDC_EXPORT_CM, "cm", 126, 28, 60, 10},
        {K::Radio, IDC_EXPORT_INCHES, "Inches", 126, 40, 60, 10},
        {K::DefaultButton, IDOK, "OK", 40, 68, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 110, 68, 50, 14}}},
      {DialogKind::Unsaved, "UnsavedDialog", "Unsaved Data", 212, 65,
       {{K::DefaultButton, IDOK, "Save", 20, 44, 50, 14},
        {K::Button, IDNO, "Discard", 81, 44, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 142, 44, 50, 14},
        {K::Static, IDC_VERIFY_QUESTION, "", 7, 10, 198, 25}},
       true},
      {DialogKind::Import, "ImportDialog", "Import Data", 320, 230,
       {{K::Static, IDC_IMPORT_SUMMARY, "", 7, 7, 306, 20},
        {K::Table, IDC_IMPORT_TABLE, "", 7, 30, 306, 110},
        {K::GroupBox, -1, "Delimiter", 7, 145, 150, 55},
        {K::Radio, IDC_IMPORT_COMMA, "Comma", 14, 157, 60, 10, true},
        {K::Radio, IDC_IMPORT_SEMICOLON, "Semicolon", 80, 157, 70, 10},
        {K::Radio, IDC_IMPORT_TAB, "Tab", 14, 171, 60, 10},
        {K::Radio, IDC_IMPORT_SPACE, "Spaces", 80, 171, 70, 10},
        {K::CheckBox, IDC_IMPORT_DECIMAL_COMMA, "Decimal comma", 14, 185, 100, 10},
        {K::Button, IDC_IMPORT_REFRESH, "Preview", 163, 150, 45, 14},
        {K::Static, -1, "First data line:", 212, 152, 68, 10},
        {K::Edit, IDC_IMPORT_FIRST_LINE, "", 282, 150, 31, 12},
        {K::Static, -1, "Columns (x first, 0 for the row number; each other one a y):", 163, 168,
         150, 18},
        {K::Edit, IDC_IMPORT_COLUMNS, "", 163, 186, 150, 12},
        {K::DefaultButton, IDOK, "OK", 100, 209, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 170, 209, 50, 14}}},
      {DialogKind::ArrayImport, "ArrayImportDialog", "Import Array", 320, 200,
       {{K::Static, IDC_ARRAYS_SUMMARY, "", 7, 7, 306, 20},
        {K::Table, IDC_ARRAYS_TABLE, "", 7, 30, 306, 110},
        {K::Static, -1,
         "Array and columns (its path, then x first, 0 for the row number; each other one a y):",
         7, 146, 306, 18},
        {K::Edit, IDC_ARRAYS_CHOICE, "", 7, 164, 306, 12},
        {K::DefaultButton, IDOK, "OK", 100, 181, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 170, 181, 50, 14}}},
      {DialogKind::About, "AboutBox", "About TORVEN", 220, 90,
       {{K::Static, -1, "TORVEN for Linux", 7, 10, 130, 10},
        {K::Static, -1, "Version " TORVEN_VERSION, 7, 25, 130, 10},
        {K::Static, IDC_ABOUT_PARTNERS, "", 7, 40, 206, 20},
        {K::DefaultButton, IDOK, "OK", 85, 68, 50, 14}},
       true},
  };
  return templates;
}

}  // namespace

const DialogTemplate& FindDialogTemplate(DialogKind kind) {
  for (const DialogTemplate& t : Templates())
    if (kind == t.kind) return t;
  std::abort();  // every kind has its template: a programming error, never input
}

void CInputDialog::OnInitDialog(DialogControls& controls) {
  m_answer.clear();
  controls.SetText(IDC_INPUT_PROMPT, m_prompt);
  if (!m_initial.empty()) controls.SetText(IDC_INPUT_ANSWER, m_initial);
  controls.SetFocus(IDC_INPUT_ANSWER);
}

int CInputDialog::OnOK(DialogControls& controls) {
  // The first line of the box, whole: a text is never cut (what takes it refuses what is
  // too long for it, as the expression compiler does beyond its 255 characters).
  std::string text = controls.GetText(IDC_INPUT_ANSWER);
  m_answer = text.substr(0, text.find_first_of("\r\n"));
  return IDOK;
}

void CPickDataDialog::OnInitDialog(DialogControls& controls) {
  m_selection = -1;
  for (const std::string& name : m_names) controls.AddString(IDC_PICK_LIST, name);
  controls.SetFocus(IDC_PICK_LIST);
}

int CPickDataDialog::OnOK(DialogControls& controls) {
  m_selection = controls.GetCurSel(IDC_PICK_LIST);
  return IDOK;
}

void CGridDialog::OnInitDialog(DialogControls& controls) {
  controls.SetCheck(IDC_GRID_LINES, m_settings.lines);
  char text[16];
  std::snprintf(text, sizeof text, "%3d", m_settings.xTicks);
  controls.SetText(IDC_GRID_XTICKS, text);
  std::snprintf(text, sizeof text, "%3d", m_settings.yTicks);
  controls.SetText(IDC_GRID_YTICKS, text);
  controls.SetFocus(IDC_GRID_LINES);
}

namespace {
// As the standard decimal conversion: blanks, a sign, digits up to the first other
// character; no digits give 0. Saturates instead of overflowing.
int TextToInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (v < 1000000000LL) v = v * 10 + (text[i] - '0');
  if (v > 2147483647LL) v = 2147483647LL;
  return static_cast<int>(negative ? -v : v);
}
}  // namespace

int CGridDialog::OnOK(DialogControls& controls) {
  m_settings.lines = controls.IsChecked(IDC_GRID_LINES);
  m_settings.xTicks = TextToInt(controls.GetText(IDC_GRID_XTICKS).substr(0, 254));
  m_settings.yTicks = TextToInt(controls.GetText(IDC_GRID_YTICKS).substr(0, 254));
  return IDOK;
}

void CHeaderDialog::SetHeaderText(const std::string& text) {
  m_text.clear();
  for (char c : text) {
    if (c == '\n') {
      if (m_text.size() + 1 > 8191) break;
      m_text += '\r';
    }
    if (m_text.size() + 1 > 8191) break;
    m_text += c;
  }
}

std::string CHeaderDialog::GetHeaderText() const {
  std::string text;
  for (char c : m_text) {
    if (c == '\r') continue;
    text += c;
  }
  return std::string(CutText(text, 4095));
}

std::string CHeaderDialog::GetName() const { return std::string(CutText(m_name, 254)); }

void CHeaderDialog::OnInitDialog(DialogControls& controls) {
  controls.SetText(IDC_HEADER_NAME, m_name);
  controls.SetText(IDC_HEADER_TEXT, m_text);
  m_bNameModified = m_bTextModified = false;
}

int CHeaderDialog::OnOK(DialogControls& controls) {
  m_bNameModified = controls.IsModified(IDC_HEADER_NAME);
  m_bTextModified = controls.IsModified(IDC_HEADER_TEXT);
  // Cut to the fields' sizes at a character boundary, never inside a UTF-8 character.
  if (m_bNameModified) m_name = CutText(controls.GetText(IDC_HEADER_NAME), 255);
  if (m_bTextModified) m_text = CutText(controls.GetText(IDC_HEADER_TEXT), 8195);
  return IDOK;
}

namespace {
// The radio buttons of each group, in id order: header, delimiter, number format, line end.
constexpr int kGroups[4][3] = {{IDC_HEADER_TORVEN, IDC_HEADER_USER, IDC_HEADER_NONE},
                               {IDC_DELIMIT_SPACE, IDC_DELIMIT_TAB, IDC_DELIMIT_COMMA},
                               {IDC_FORMAT_EXPONENTIAL, IDC_FORMAT_FLOAT, IDC_FORMAT_INTEGER},
                               {IDC_LINE_END_DOS, IDC_LINE_END_UNIX, 0}};
int* Field(CSaveOptions& o, int group) {
  switch (group) {
    case 0: return &o.m_nHeader;
    case 1: return &o.m_nDelimiter;
    case 2: return &o.m_nFormat;
    default: return &o.m_nLineEnd;
  }
}
}  // namespace

void CSaveOptionsDialog::OnInitDialog(DialogControls& controls) {
  for (int g = 0; g < 4; ++g) {
    int value = *Field(*m_pOptions, g);
    for (int b = 0; b < 3 && kGroups[g][b]; ++b) controls.SetCheck(kGroups[g][b], b == value);
  }
  controls.SetText(IDC_USER_HEADER_TEXT, m_pOptions->m_strUserHeader);
}

int CSaveOptionsDialog::OnOK(DialogControls& controls) {
  // The last selected button of a group wins; a group with none leaves its field.
  for (int g = 0; g < 4; ++g)
    for (int b = 0; b < 3 && kGroups[g][b]; ++b)
      if (controls.IsChecked(kGroups[g][b])) *Field(*m_pOptions, g) = b;
  m_pOptions->m_strUserHeader = controls.GetText(IDC_USER_HEADER_TEXT);
  return IDOK;
}

void CVerifyDialog::OnInitDialog(DialogControls& controls) {
  controls.SetText(IDC_VERIFY_QUESTION, m_question);
  controls.SetFocus(m_kind == DialogKind::Verify ? IDNO : IDOK);
}

void CAboutDialog::OnInitDialog(DialogControls& controls) {
  controls.SetText(IDC_ABOUT_PARTNERS, m_socketPath.empty() ? "" : "Partner programs connect at " + m_socketPath);
}

}  // namespace torven
