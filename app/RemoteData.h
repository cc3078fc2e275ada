// Data in ClickHouse: a table's x and y columns as a dataset that holds no points here
// (clickhouse://HOST:PORT/DATABASE.TABLE?x=COLUMN&y=COLUMN&where=CONDITION; from the command
// line, batch mode, scripts and File > Open Database), drawn from what the server makes for
// each view; and Data > Fetch Visible, which turns the rows in view into an ordinary dataset.
#pragma once

#include <string>

#include "app/Command.h"

namespace torven {

constexpr const char* CLICKHOUSE_SCHEME = "clickhouse://";
// Above this many points the user is asked before they are fetched.
constexpr long long kFetchAskAbove = 10000000;
// Above this many rows opening a table offers to make a summary table in the server.
constexpr long long kSummaryAskAbove = 10000000;

// The table as a dataset kept there, plotted (its extrema asked once). A summary table made
// for it before is used; a table of many rows without one (or whose one is out of date)
// offers to make it. Every failure is said, naming the address, and changes nothing.
void OpenDatabase(CommandContext& context, const std::string& url);

// File > Open Database: in a window the Open Database dialog (the server's tables listed);
// in a script or a batch run the address asked as a typed answer.
struct OpenDatabaseCommand {
  using Params = std::string;
  static std::optional<std::string> Ask(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, const std::string& url);
};

// Data > Fetch Visible: the active dataset's rows in the view's x range (when it is kept in
// a database) counted, then, when memory allows and the user agrees for many, fetched in x
// order into a new dataset.
TORVEN_PLAIN_COMMAND(FetchVisibleCommand);

}  // namespace torven
