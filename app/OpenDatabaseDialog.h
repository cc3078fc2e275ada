// File > Open Database in a window: a server's address, its tables' columns of numbers,
// dates and times listed from the server, x and y chosen among them, a WHERE condition, and
// the clickhouse:// address they make (which may also be typed).
#pragma once

#include <string>
#include <vector>

#include "app/Dialog.h"
#include "io/ClickHouseSummary.h"

namespace torven {

class OpenDatabaseDialog : public DialogLogic {
 public:
  // server: where the listing starts ("clickhouse://HOST:PORT").
  explicit OpenDatabaseDialog(std::string server) : m_server(std::move(server)) {}
  const DialogTemplate& Template() const override { return FindDialogTemplate(DialogKind::OpenDatabase); }
  void OnInitDialog(DialogControls& controls) override;
  int OnButton(int id, DialogControls& controls) override;
  int OnOK(DialogControls& controls) override;
  // The address chosen (after OK).
  const std::string& Address() const { return m_address; }

 private:
  // The address the choices make; empty until a table's x and y are chosen.
  std::string Made(DialogControls& controls) const;
  std::string m_server;
  std::vector<TableColumn> m_columns;
  int m_x = -1, m_y = -1;  // of m_columns
  std::string m_address;
};

}  // namespace torven
