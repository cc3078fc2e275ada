// The import dialog: a preview of a text data file as a table, the delimiter and decimal
// separator found (changeable), and the columns to read.
#pragma once

#include <string>
#include <vector>

#include "app/Dialog.h"
#include "io/DataImport.h"
#include "io/ErrorColumns.h"
#include "io/Hdf5Import.h"

namespace torven {

// What a column of the file is read as; the role radio buttons come in this order.
enum class ColumnRole { NotRead, X, Y, YError, XError, YLow, YHigh };
// A column's role (counted from 0) in a typed column answer.
ColumnRole RoleIn(const std::string& answer, int column);
// The answer with the column given the role, the others kept in their order: a new x takes
// the old one's place, a new y goes after the other y columns, an error role is taken from
// the column that had it.
std::string WithRole(const std::string& answer, int column, ColumnRole role);

class ImportDialog : public DialogLogic {
 public:
  ImportDialog(std::string fileName, DataFilePreview preview)
      : m_fileName(std::move(fileName)), m_preview(std::move(preview)) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate(DialogKind::Import); }
  void OnInitDialog(DialogControls& controls) override;
  // Preview: the table again with the delimiter and separator chosen. A column chosen in
  // the roles' table shows its role; a role chosen rewrites the columns' answer.
  int OnButton(int id, DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;

  // After OK: the layout to read with and the columns chosen (as a column chooser gives them).
  const FileLayout& Layout() const { return m_layout; }
  const std::vector<int>& Columns() const { return m_answer.columns; }
  // The columns with their roles (an error column carries a letter: "1 2 3e").
  const ColumnAnswer& Answer() const { return m_answer; }
  // The same as typed in the columns' box.
  const std::string& ColumnsText() const { return m_columnsText; }
  // Lines to take into the header before the data is looked for: 0, or the line before the
  // first data line the user typed (when it is another than the one found).
  int SkipLines() const { return m_skipLines; }
  // The table's text for a layout: titles, then a row per previewed line.
  std::string TableText(const FileLayout& layout) const;
  // "1" and every later column holding a number in the lines shown ("1 2" when none does).
  std::string DefaultColumns() const;

 private:
  FileLayout ChosenLayout(DialogControls& controls) const;
  // The roles' table: a row per column of the file, with its name and first value.
  std::string RoleTableText() const;

  std::string m_fileName;
  DataFilePreview m_preview;
  FileLayout m_layout;
  ColumnAnswer m_answer;
  std::string m_columnsText;
  int m_skipLines = 0;
  bool m_showingRole = false;  // the radio buttons are being set, not chosen
};

// The import dialog of an HDF5 file: its numeric arrays as a table, and the array and
// columns to read, typed as the question takes them ("/g/table 1 3").
class ArrayImportDialog : public DialogLogic {
 public:
  ArrayImportDialog(std::string fileName, std::vector<Hdf5Array> arrays)
      : m_fileName(std::move(fileName)), m_arrays(std::move(arrays)) {}
  const DialogTemplate& Template() const override {
    return FindDialogTemplate(DialogKind::ArrayImport);
  }
  void OnInitDialog(DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;
  // A row of the table chosen: its array's path (and the first two columns) in the choice.
  int OnButton(int id, DialogControls& controls) override;
  // After OK: the choice, or none when the text named no array.
  const std::optional<Hdf5Choice>& Choice() const { return m_choice; }

 private:
  std::string m_fileName;
  std::vector<Hdf5Array> m_arrays;
  std::optional<Hdf5Choice> m_choice;
};

}  // namespace torven
