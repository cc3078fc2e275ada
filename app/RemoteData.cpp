// Fetching a ClickHouse table's points into a dataset.
#include "app/RemoteData.h"

#include <climits>
#include <cstdio>

#include "app/Dialog.h"
#include "data/LargeAlloc.h"
#include "data/Text.h"
#include "data/Workspace.h"
#include "io/ClickHouseSummary.h"
#include "io/FileName.h"
#include "plot/PlotState.h"

namespace torven {

namespace {

std::string Megabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
  return text;
}

}  // namespace

void OpenDatabase(CommandContext& context, const std::string& url) {
  WindowServices& services = context.Services();
  std::string error;
  const std::optional<ClickHouseSource> source = ParseClickHouseUrl(url, error);
  if (source && (source->x.empty() || source->y.empty()))
    error = "name the x and y columns (?x=COLUMN&y=COLUMN)";
  if (!source || !error.empty()) {
    services.MessageBox("Cannot open " + url + ": " + error);
    return;
  }
  const std::atomic<bool>* stop = context.Cancel().Flag();
  long long count = -1;
  const ClickHouseClient counter(source->host, source->port, 60);
  context.RunStoppable([&] { count = CountRows(counter, *source, error, stop); });
  if (count < 0) {
    if (error != "stopped") services.MessageBox("Cannot open " + url + ": " + error);
    return;
  }
  if (count == 0) {
    services.MessageBox("Nothing read from " + url + ": no row has a finite " + source->x + " and " + source->y);
    return;
  }
  const double bytes = static_cast<double>(count) * 2 * sizeof(float);
  if (count > INT_MAX || bytes > static_cast<double>(MemoryThatCanBeHad())) {
    services.MessageBox("Cannot fetch the " + std::to_string(count) + " points of " + url + " (" + Megabytes(bytes) +
                        "): " + (count > INT_MAX ? "a dataset holds at most 2147483647 points"
                                                 : "this machine can give " +
                                                       Megabytes(static_cast<double>(MemoryThatCanBeHad())) + " now") +
                        ". A WHERE condition (&where=) takes fewer.");
    return;
  }
  if (count > kFetchAskAbove && !context.ScriptRunning()) {
    VerifyDialog question(url + " holds " + std::to_string(count) + " points (" + Megabytes(bytes) +
                          "). Fetch them all?");
    if (services.RunDialog(question) != kDialogOk) return;
  }
  std::unique_ptr<Dataset> d =
      NewDataset<RealDataset>(static_cast<int>(count), UpperCase(source->table + ": " + source->y), url);
  if (!d) {
    services.MessageBox("Cannot fetch the points of " + url + ": not enough memory for " + Megabytes(bytes));
    return;
  }
  // As many seconds as a slow network needs for the points; Esc stops it sooner.
  const ClickHouseClient fetcher(source->host, source->port, 3600);
  long long rows = -1;
  context.RunStoppable([&] { rows = FetchPoints(fetcher, *source, d->GetPoints(), count, error, stop); });
  if (rows < 0) {
    if (error == "stopped") services.SetPaneText(0, "Fetch stopped; nothing read from " + url + ".");
    else services.MessageBox("Cannot fetch the points of " + url + ": " + error);
    return;
  }
  if (rows < count) {
    // Rows went since they were counted: the dataset holds those that came.
    std::unique_ptr<Dataset> fewer = NewDataset<RealDataset>(static_cast<int>(rows), d->GetName(), url);
    if (!fewer) return;
    fewer->SetRows(d->GetPoints(), 0, static_cast<int>(rows) - 1);
    d = std::move(fewer);
  }
  d->ComputeExtrema();
  d->SetFile(url);
  Dataset* added = context.Data().Add(std::move(d));
  context.Plot().AddPlot(added);
  context.Plot().SetTitles({context.Plot().Titles().title, source->x, source->y, context.Plot().Titles().right});
  ResetView(context);
  services.SetPaneText(0, std::to_string(rows) + " points fetched from " + url);
}

Question OpenDatabaseCommand::Ask(CommandContext&) {
  return {"ClickHouse table (clickhouse://HOST:PORT/DATABASE.TABLE?x=COLUMN&y=COLUMN&where=CONDITION):", ""};
}

Parsed<std::string> OpenDatabaseCommand::Parse(std::string_view text) {
  const std::string url(Trimmed(text));
  if (url.empty()) return Parsed<std::string>::Nothing();
  return url;
}

CommandOutcome OpenDatabaseCommand::Run(CommandContext& context, const std::string& url) {
  OpenDatabase(context, url);
  return Done();
}

}  // namespace torven
