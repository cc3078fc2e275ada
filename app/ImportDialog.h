// The import dialog: a preview of a text data file as a table, the delimiter and decimal
// separator found (changeable), and the columns to read.
#pragma once

#include <string>
#include <vector>

#include "app/Dialog.h"
#include "io/DataImport.h"

namespace torven {

class CImportDialog : public CDialogLogic {
 public:
  CImportDialog(std::string fileName, DataFilePreview preview)
      : m_fileName(std::move(fileName)), m_preview(std::move(preview)) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate(DialogKind::Import); }
  void OnInitDialog(DialogControls& controls) override;
  // Preview: the table again with the delimiter and separator chosen.
  int OnButton(int id, DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;

  // After OK: the layout to read with and the columns chosen (as a column chooser gives them).
  const FileLayout& Layout() const { return m_layout; }
  const std::vector<int>& Columns() const { return m_columns; }
  // The table's text for a layout: titles, then a row per previewed line.
  std::string TableText(const FileLayout& layout) const;

 private:
  FileLayout ChosenLayout(DialogControls& controls) const;

  std::string m_fileName;
  DataFilePreview m_preview;
  FileLayout m_layout;
  std::vector<int> m_columns;
};

}  // namespace torven
