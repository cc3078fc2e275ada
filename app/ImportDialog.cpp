// The import dialog: a preview of a text data file as a table, the delimiter and decimal
// separator found (changeable), and the columns to read.
#include "app/ImportDialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "data/Text.h"

namespace torven {

namespace {

// Turns what the user picks or types into the layout, columns and skipped lines a text file is to
// be read with, or into the array and columns of an HDF5 file. The text in the columns' box is the
// one record of the column choice: OnInitDialog fills it, the role buttons rewrite it through
// RoleIn and WithRole, and OnOK parses it. Results are stored on an accepted OK, so the getters
// are meant for after that. Columns count from 0 in the code and from 1 in the text, where 0 is
// the row number.
constexpr std::size_t kMaxTableColumns = 16;

struct DelimiterButton {
  int id;
  char delimiter;
};
constexpr DelimiterButton kDelimiters[] = {{kImportComma, ','},
                                           {kImportSemicolon, ';'},
                                           {kImportTab, '\t'},
                                           {kImportSpace, ' '}};

// A cell as the reader will take it: the number, or "(missing)".
std::string Cell(const std::string& field, bool decimalComma) {
  const FieldValue v = ReadField(field, decimalComma);
  // A date-time is read as a time: shown as it stands, not as a missing value.
  double seconds = 0;
  if (v.missing && ParseDateTime(Trimmed(field), seconds)) return std::string(Trimmed(field));
  if (v.missing) return "(missing)";
  char text[32];
  // Six significant digits, for display: 1234567 shows as 1.23457e+06.
  std::snprintf(text, sizeof text, "%g", v.value);
  return text;
}

}  // namespace

namespace {
struct AnswerEntry {
  int column;
  ErrorRole role;
};
// Only the roles written with a letter are paired. A search that finds nothing therefore means a
// plain y column in RoleIn, and ErrorRole::None in WithRole.
constexpr std::pair<ColumnRole, ErrorRole> kErrorRoles[] = {{ColumnRole::YError, ErrorRole::Y},
                                                            {ColumnRole::XError, ErrorRole::X},
                                                            {ColumnRole::YLow, ErrorRole::YLow},
                                                            {ColumnRole::YHigh, ErrorRole::YHigh}};
}  // namespace

ColumnRole RoleIn(const std::string& answer, int column) {
  const ColumnAnswer a = ColumnsWithRoles(answer);
  if (a.columns.empty()) return ColumnRole::NotRead;
  if (a.columns[0] == column) return ColumnRole::X;
  // Goes from the last entry down to index 1, so a column listed twice shows its last role. Index
  // 0 is x, tested above.
  for (std::size_t i = a.columns.size(); i-- > 1;) {
    if (a.columns[i] != column) continue;
    for (const auto& [role, letter] : kErrorRoles)
      if (a.roles[i] == letter) return role;
    return ColumnRole::Y;
  }
  return ColumnRole::NotRead;
}

std::string WithRole(const std::string& answer, int column, ColumnRole role) {
  const ColumnAnswer a = ColumnsWithRoles(answer);
  int x = a.columns.empty() ? -1 : a.columns[0];  // -1: the row number
  // If the column being changed was x, the row number takes over as x until another is chosen:
  // making column 1 of "1 2" a y gives "0 2 1".
  if (x == column || x < -1) x = -1;
  ErrorRole letter = ErrorRole::None;
  for (const auto& [r, l] : kErrorRoles)
    if (r == role) letter = l;
  std::vector<AnswerEntry> rest;
  // Drops the column's old entries, negative columns, and the column that held the same error
  // role. That last one leaves the answer altogether; it does not become a y.
  for (std::size_t i = 1; i < a.columns.size(); ++i)
    if (a.columns[i] >= 0 && a.columns[i] != column && (letter == ErrorRole::None || a.roles[i] != letter))
      rest.push_back({a.columns[i], a.roles[i]});
  if (role == ColumnRole::X) {
    x = column;
  } else if (role == ColumnRole::Y) {
    // The reverse search finds the last plain y, and base() is the place just after it: column 4
    // added as y to "1 2 3e" gives "1 2 4 3e". With no plain y, base() is the beginning, so the
    // new y goes before the error columns.
    auto after = std::find_if(rest.rbegin(), rest.rend(),
                              [](const AnswerEntry& e) { return e.role == ErrorRole::None; });
    rest.insert(after.base(), {column, ErrorRole::None});
  } else if (letter != ErrorRole::None) {
    rest.push_back({column, letter});
  }
  // Back to counting from 1, which also turns the row number's -1 into 0.
  std::string text = std::to_string(x + 1);
  for (const AnswerEntry& e : rest) {
    text += " " + std::to_string(e.column + 1);
    if (e.role != ErrorRole::None) text += static_cast<char>(e.role);
  }
  return text;
}

std::string ImportDialog::TableText(const FileLayout& layout) const {
  std::size_t width = 0;
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : m_preview.lines) {
    std::vector<std::string> fields = SplitFields(line, layout, kMaxTableColumns);
    for (std::string& f : fields) f = Cell(f, layout.decimalComma);
    // Lines may split into different numbers of fields. The title row is made as wide as the
    // longest, while shorter rows simply end early.
    width = std::max(width, fields.size());
    rows.push_back(std::move(fields));
  }
  std::string text;
  for (std::size_t c = 0; c < width; ++c) {
    if (c > 0) text += '\t';
    text += std::to_string(c + 1);
    // Names come from the preview as it was made, so choosing another delimiter changes the cells
    // and the width but not the names.
    if (c < m_preview.names.size()) text += ": " + m_preview.names[c];
  }
  for (const auto& row : rows) {
    text += '\n';
    for (std::size_t c = 0; c < row.size(); ++c) text += (c > 0 ? "\t" : "") + row[c];
  }
  return text;
}

std::string ImportDialog::RoleTableText() const {
  std::string text = "Column\tName\tFirst value";
  const std::vector<std::string> first =
      m_preview.lines.empty() ? std::vector<std::string>{}
                              : SplitFields(m_preview.lines[0], m_preview.layout,
                                            static_cast<std::size_t>(m_preview.columns));
  // Row c must stay column c, because OnButton uses the selected row as the column number. A
  // column without a name or a first value gets an empty cell, not a missing row.
  for (int c = 0; c < m_preview.columns && c < static_cast<int>(kMaxTableColumns); ++c) {
    const auto i = static_cast<std::size_t>(c);
    text += "\n" + std::to_string(c + 1) + "\t" + (i < m_preview.names.size() ? m_preview.names[i] : "") +
            "\t" + (i < first.size() ? Cell(first[i], m_preview.layout.decimalComma) : "");
  }
  return text;
}

std::string ImportDialog::DefaultColumns() const {
  std::vector<bool> numeric(static_cast<std::size_t>(m_preview.columns), false);
  for (const std::string& line : m_preview.lines) {
    const std::vector<std::string> fields =
        SplitFields(line, m_preview.layout, static_cast<std::size_t>(m_preview.columns));
    // Starts at 1 because the first column is x whatever it holds. One number in any line is
    // enough. Indexing numeric relies on SplitFields giving no more fields than the count passed.
    for (std::size_t c = 1; c < fields.size(); ++c)
      if (!ReadField(fields[c], m_preview.layout.decimalComma).missing) numeric[c] = true;
  }
  std::string columns = "1";
  std::size_t chosen = 1;
  // x counts towards the limit, so chosen starts at 1. Of four columns with only text in the
  // third, the result is "1 2 4".
  for (std::size_t c = 1; c < numeric.size() && chosen < static_cast<std::size_t>(CHOOSER_MAX_COLUMNS); ++c)
    if (numeric[c]) {
      columns += " " + std::to_string(c + 1);
      ++chosen;
    }
  return chosen > 1 ? columns : "1 2";
}

void ImportDialog::OnInitDialog(DialogControls& controls) {
  std::string summary = m_fileName + ": " + std::to_string(m_preview.columns) + " columns";
  if (!m_preview.names.empty()) summary += ", named in the row before the data";
  if (m_preview.firstDataLine > 0)
    summary += "; the data starts at line " + std::to_string(m_preview.firstDataLine);
  controls.SetText(kImportFirstLine, std::to_string(m_preview.firstDataLine));
  controls.SetText(kImportSummary, summary);
  controls.SetText(kImportTable, TableText(m_preview.layout));
  // A found delimiter that has no button leaves all four unchecked; ChosenLayout then keeps it.
  for (const DelimiterButton& b : kDelimiters)
    controls.SetCheck(b.id, b.delimiter == m_preview.layout.delimiter);
  controls.SetCheck(kImportDecimalComma, m_preview.layout.decimalComma);
  // x and every column that holds a number in the lines shown, or the row number and the
  // only column.
  controls.SetText(kImportColumns, m_preview.columns >= 2 ? DefaultColumns() : "0 1");
  controls.SetText(kImportRoleTable, RoleTableText());
  controls.SetFocus(kImportColumns);
}

FileLayout ImportDialog::ChosenLayout(DialogControls& controls) const {
  // Starts from the found layout so that whatever the buttons do not cover is carried over.
  FileLayout layout = m_preview.layout;
  for (const DelimiterButton& b : kDelimiters)
    if (controls.IsChecked(b.id)) layout.delimiter = b.delimiter;
  layout.decimalComma = controls.IsChecked(kImportDecimalComma);
  return layout;
}

int ImportDialog::OnButton(int id, DialogControls& controls) {
  if (id == kImportRefresh) {
    // Only the preview table is made again; the roles' table and the columns' answer stay as they
    // are.
    controls.SetText(kImportTable, TableText(ChosenLayout(controls)));
    return KEEP_OPEN;
  }
  const int column = controls.GetCurSel(kImportRoleTable);
  if (id == kImportRoleTable) {
    if (column < 0) return KEEP_OPEN;
    // The buttons' ids follow the order of ColumnRole, so the role's number is the offset: Y is 2,
    // giving kImportRoleNotRead + 2. Changing the order of either breaks this and the cast below.
    const int shown = kImportRoleNotRead + static_cast<int>(RoleIn(controls.GetText(kImportColumns), column));
    // Setting the buttons may call back here as if they were clicked. The flag makes those calls
    // return early, so showing a role does not rewrite the answer.
    m_showingRole = true;
    for (int radio = kImportRoleNotRead; radio <= kImportRoleYHigh; ++radio) controls.SetCheck(radio, radio == shown);
    m_showingRole = false;
    return KEEP_OPEN;
  }
  if (id >= kImportRoleNotRead && id <= kImportRoleYHigh) {
    if (m_showingRole || column < 0) return KEEP_OPEN;
    const auto role = static_cast<ColumnRole>(id - kImportRoleNotRead);
    controls.SetText(kImportColumns, WithRole(controls.GetText(kImportColumns), column, role));
    return KEEP_OPEN;
  }
  return id;
}

int ImportDialog::OnOK(DialogControls& controls) {
  // The answer is read by the reader's own rules: one it would refuse keeps the dialog open,
  // the reason shown.
  const std::string typed = controls.GetText(kImportColumns);
  // Parsed into a local first: a refused answer leaves the stored layout, text and columns as they
  // were.
  ColumnAnswer answer = ColumnsWithRoles(typed);
  if (const std::string problem = ErrorRolesProblem(answer); !problem.empty()) {
    controls.SetText(kImportSummary, problem);
    return KEEP_OPEN;
  }
  m_layout = ChosenLayout(controls);
  m_columnsText = typed;
  m_answer = std::move(answer);
  // A first data line moved: the lines before it are skipped (the reading rules then go on
  // from it).
  const std::string firstLine = controls.GetText(kImportFirstLine);
  int line = 0;
  const auto [end, ec] = std::from_chars(firstLine.data(), firstLine.data() + firstLine.size(), line);
  m_skipLines = ec == std::errc() && line >= 1 && line != m_preview.firstDataLine ? line - 1 : 0;
  return kDialogOk;
}

namespace {
// An array's path, with its first two columns when it has two or more.
std::string ChoiceText(const Hdf5Array& array) {
  // Written in the form a user would type, since OnOK parses the box either way: "/g/table 1 2",
  // or the path alone for a single column.
  return array.path + (array.columns >= 2 ? " 1 2" : "");
}
}  // namespace

int ArrayImportDialog::OnButton(int id, DialogControls& controls) {
  if (id != kArraysTable) return id;
  const int row = controls.GetCurSel(kArraysTable);
  // Table rows are in the order of m_arrays, so the row is the index. Choosing one replaces
  // whatever was typed.
  if (row >= 0 && row < static_cast<int>(m_arrays.size()))
    controls.SetText(kArraysChoice, ChoiceText(m_arrays[static_cast<std::size_t>(row)]));
  return KEEP_OPEN;
}

void ArrayImportDialog::OnInitDialog(DialogControls& controls) {
  controls.SetText(kArraysSummary, m_fileName + ": " + std::to_string(m_arrays.size()) +
                                           " numeric array" + (m_arrays.size() == 1 ? "" : "s"));
  std::string table = "Array\tRows\tColumns";
  for (const Hdf5Array& a : m_arrays)
    table += "\n" + a.path + "\t" + std::to_string(a.rows) + "\t" + std::to_string(a.columns);
  controls.SetText(kArraysTable, table);
  if (!m_arrays.empty()) controls.SetText(kArraysChoice, ChoiceText(m_arrays[0]));
  controls.SetFocus(kArraysChoice);
}

int ArrayImportDialog::OnOK(DialogControls& controls) {
  // Closes even when the text names no array, so the caller must test Choice() before using it.
  m_choice = ParseArrayChoice(controls.GetText(kArraysChoice), m_arrays);
  return kDialogOk;
}

}  // namespace torven
