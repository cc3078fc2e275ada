// The import dialog: a preview of a text data file as a table, the delimiter and decimal
// separator found (changeable), and the columns to read.
#include "app/ImportDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace torven {

namespace {

constexpr std::size_t kMaxTableColumns = 16;

struct DelimiterButton {
  int id;
  char delimiter;
};
constexpr DelimiterButton kDelimiters[] = {{IDC_IMPORT_COMMA, ','},
                                           {IDC_IMPORT_SEMICOLON, ';'},
                                           {IDC_IMPORT_TAB, '\t'},
                                           {IDC_IMPORT_SPACE, ' '}};

// A cell as the reader will take it: the number, or "(missing)".
std::string Cell(const std::string& field, bool decimalComma) {
  const FieldValue v = ReadField(field, decimalComma);
  if (v.missing) return "(missing)";
  char text[32];
  std::snprintf(text, sizeof text, "%g", v.value);
  return text;
}

}  // namespace

std::string CImportDialog::TableText(const FileLayout& layout) const {
  std::size_t width = 0;
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : m_preview.lines) {
    std::vector<std::string> fields = SplitFields(line, layout, kMaxTableColumns);
    for (std::string& f : fields) f = Cell(f, layout.decimalComma);
    width = std::max(width, fields.size());
    rows.push_back(std::move(fields));
  }
  std::string text;
  for (std::size_t c = 0; c < width; ++c) {
    if (c > 0) text += '\t';
    text += std::to_string(c + 1);
    if (c < m_preview.names.size()) text += ": " + m_preview.names[c];
  }
  for (const auto& row : rows) {
    text += '\n';
    for (std::size_t c = 0; c < row.size(); ++c) text += (c > 0 ? "\t" : "") + row[c];
  }
  return text;
}

void CImportDialog::OnInitDialog(DialogControls& controls) {
  std::string summary = m_fileName + ": " + std::to_string(m_preview.columns) + " columns";
  if (!m_preview.names.empty()) summary += ", named in the row before the data";
  controls.SetText(IDC_IMPORT_SUMMARY, summary);
  controls.SetText(IDC_IMPORT_TABLE, TableText(m_preview.layout));
  for (const DelimiterButton& b : kDelimiters)
    controls.SetCheck(b.id, b.delimiter == m_preview.layout.delimiter);
  controls.SetCheck(IDC_IMPORT_DECIMAL_COMMA, m_preview.layout.decimalComma);
  // x and the first y, or the row number and the only column.
  controls.SetText(IDC_IMPORT_COLUMNS, m_preview.columns >= 2 ? "1 2" : "0 1");
  controls.SetFocus(IDC_IMPORT_COLUMNS);
}

FileLayout CImportDialog::ChosenLayout(DialogControls& controls) const {
  FileLayout layout = m_preview.layout;
  for (const DelimiterButton& b : kDelimiters)
    if (controls.IsChecked(b.id)) layout.delimiter = b.delimiter;
  layout.decimalComma = controls.IsChecked(IDC_IMPORT_DECIMAL_COMMA);
  return layout;
}

int CImportDialog::OnButton(int id, DialogControls& controls) {
  if (id != IDC_IMPORT_REFRESH) return id;
  controls.SetText(IDC_IMPORT_TABLE, TableText(ChosenLayout(controls)));
  return KEEP_OPEN;
}

int CImportDialog::OnOK(DialogControls& controls) {
  m_layout = ChosenLayout(controls);
  m_columns = ColumnsTyped(controls.GetText(IDC_IMPORT_COLUMNS));
  return IDOK;
}

void CArrayImportDialog::OnInitDialog(DialogControls& controls) {
  controls.SetText(IDC_ARRAYS_SUMMARY, m_fileName + ": " + std::to_string(m_arrays.size()) +
                                           " numeric array" + (m_arrays.size() == 1 ? "" : "s"));
  std::string table = "Array\tRows\tColumns";
  for (const Hdf5Array& a : m_arrays)
    table += "\n" + a.path + "\t" + std::to_string(a.rows) + "\t" + std::to_string(a.columns);
  controls.SetText(IDC_ARRAYS_TABLE, table);
  if (!m_arrays.empty())
    controls.SetText(IDC_ARRAYS_CHOICE,
                     m_arrays[0].path + (m_arrays[0].columns >= 2 ? " 1 2" : ""));
  controls.SetFocus(IDC_ARRAYS_CHOICE);
}

int CArrayImportDialog::OnOK(DialogControls& controls) {
  m_choice = ParseArrayChoice(controls.GetText(IDC_ARRAYS_CHOICE), m_arrays);
  return IDOK;
}

}  // namespace torven
