// The Open Database dialog's logic.
#include "app/OpenDatabaseDialog.h"

#include "data/Text.h"

namespace torven {

// Builds a database address from a server's listed columns, or takes one typed by hand. List fills
// m_columns, and clicks in the table then set m_x and m_y, which are indexes into it and so hold
// only until the next listing. Made joins them with the server, condition and time box into an
// address, shown after each click and made again on OK. Picking starts with x.
void OpenDatabaseDialog::OnInitDialog(DialogControls& controls) {
  controls.SetText(kDbServer, m_server);
  controls.SetCheck(kDbPickX, true);
  controls.SetText(kDbSummary, "List: the server's tables and columns of numbers and times.");
  controls.SetFocus(kDbServer);
}

std::string OpenDatabaseDialog::Made(DialogControls& controls) const {
  // OnButton keeps x and y in one table, so x's database and table serve for both.
  if (m_x < 0 || m_y < 0) return "";
  const TableColumn &x = m_columns[m_x], &y = m_columns[m_y];
  std::string server(Trimmed(controls.GetText(kDbServer)));
  while (!server.empty() && server.back() == '/') server.pop_back();
  std::string url = server + "/" + x.database + "." + x.table + "?x=" + x.name + "&y=" + y.name;
  const std::string where(Trimmed(controls.GetText(kDbWhere)));
  // Encoded because a condition may hold spaces or an &, which would otherwise end the parameter.
  if (!where.empty()) url += "&where=" + PercentEncoded(where);
  if (controls.IsChecked(kDbTime) && x.type.find("Date") == std::string::npos) url += "&time=1";
  return url;
}

int OpenDatabaseDialog::OnButton(int id, DialogControls& controls) {
  if (id == kDbList) {
    std::string error;
    const std::string server(Trimmed(controls.GetText(kDbServer)));
    // A table name is added only to make a complete address to parse; just the host and port are
    // used.
    const auto source = ParseClickHouseUrl(server + "/system.columns", error);
    if (!source) {
      controls.SetText(kDbSummary, "Cannot list " + server + ": " + error);
      return KEEP_OPEN;
    }
    const ClickHouseClient client(source->host, source->port, 10);
    std::vector<TableColumn> columns;
    // Listed into a local, so a failure keeps the earlier columns and choices.
    if (!ListColumns(client, columns, error)) {
      controls.SetText(kDbSummary, "Cannot list " + server + ": " + error);
      return KEEP_OPEN;
    }
    m_columns = std::move(columns);
    m_x = m_y = -1;
    std::string table = "Table\tColumn\tType";
    int tables = 0;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
      const TableColumn& c = m_columns[i];
      // Adds 1 where the table differs from the previous row's, so the count relies on each
      // table's columns being adjacent.
      tables += i == 0 || c.table != m_columns[i - 1].table || c.database != m_columns[i - 1].database;
      table += "\n" + c.database + "." + c.table + "\t" + c.name + "\t" + c.type;
    }
    controls.SetText(kDbTable, table);
    controls.SetText(kDbSummary, std::to_string(m_columns.size()) + " columns of numbers, dates and times in " +
                                     std::to_string(tables) + " tables: choose x, then y.");
    return KEEP_OPEN;
  }
  if (id == kDbTable) {
    const int row = controls.GetCurSel(kDbTable);
    if (row < 0 || row >= static_cast<int>(m_columns.size())) return KEEP_OPEN;
    const TableColumn& c = m_columns[row];
    const auto sameTable = [&](int other) {
      return other >= 0 && m_columns[other].database == c.database && m_columns[other].table == c.table;
    };
    if (controls.IsChecked(kDbPickX)) {
      m_x = row;
      // A y from another table is forgotten, which empties the address until a new one is picked.
      if (!sameTable(m_y)) m_y = -1;
      // The next click picks y, and so do later ones until the user checks x again.
      controls.SetCheck(kDbPickX, false);
      controls.SetCheck(kDbPickY, true);
      controls.SetCheck(kDbTime, c.type.find("Date") != std::string::npos);
    } else {
      m_y = row;
      if (!sameTable(m_x)) m_x = -1;
    }
    controls.SetText(kDbUrl, Made(controls));
    return KEEP_OPEN;
  }
  return id;
}

int OpenDatabaseDialog::OnOK(DialogControls& controls) {
  // A typed address is taken as it stands; else the choices (the WHERE typed last included).
  const std::string made = Made(controls);
  m_address = std::string(Trimmed(controls.IsModified(kDbUrl) || made.empty() ? controls.GetText(kDbUrl) : made));
  // Reached when nothing was typed and x or y is still open. Other text is accepted without being
  // parsed here.
  if (m_address.empty()) {
    controls.SetText(kDbSummary, "Choose a table's x and y columns, or type an address.");
    return KEEP_OPEN;
  }
  return kDialogOk;
}

}  // namespace torven
