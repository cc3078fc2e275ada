// Data in ClickHouse: a table's x and y columns fetched into an ordinary dataset
// (clickhouse://HOST:PORT/DATABASE.TABLE?x=COLUMN&y=COLUMN&where=CONDITION), from the command
// line, batch mode, scripts (OPEN) and File > Open Database.
#pragma once

#include <string>

#include "app/Command.h"

namespace torven {

constexpr const char* CLICKHOUSE_SCHEME = "clickhouse://";
// Above this many points the user is asked before they are fetched.
constexpr long long kFetchAskAbove = 10000000;

// The rows the address names, counted, then (when memory allows, and the user agrees for
// many) fetched in x order into a dataset that is plotted. Every failure is said, naming the
// address, and changes nothing.
void OpenDatabase(CommandContext& context, const std::string& url);

// File > Open Database: the address asked.
struct OpenDatabaseCommand {
  using Params = std::string;
  static Question Ask(CommandContext& context);
  static Parsed<std::string> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const std::string& url);
};

}  // namespace torven
