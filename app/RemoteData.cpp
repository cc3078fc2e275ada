// Fetching a ClickHouse table's points into a dataset.
#include "app/RemoteData.h"

#include <climits>
#include <cstdio>

#include "app/Dialog.h"
#include "app/OpenDatabaseDialog.h"
#include "data/LargeAlloc.h"
#include "data/Text.h"
#include "data/Workspace.h"
#include "io/ClickHouseRemote.h"
#include "io/ClickHouseSummary.h"
#include "io/ClickHouseSummaryTable.h"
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

namespace {

// The table a dataset is kept in; nothing for a dataset kept here.
std::optional<ClickHouseSource> SourceOf(const Dataset* d) {
  const auto* remote = d ? dynamic_cast<const ClickHouseRemote*>(d->Remote()) : nullptr;
  if (!remote) return std::nullopt;
  return remote->Source();
}

// The rows of source counted and, when memory allows and the user agrees for many, fetched
// in x order into a dataset named name. Null when there is none (said already).
std::unique_ptr<Dataset> FetchRows(CommandContext& context, const ClickHouseSource& source, const std::string& url,
                                   const std::string& name) {
  WindowServices& services = context.Services();
  const std::atomic<bool>* stop = context.Cancel().Flag();
  std::string error;
  long long count = -1;
  const ClickHouseClient counter(source.host, source.port, 60);
  context.RunStoppable([&] { count = CountRows(counter, source, error, stop); });
  if (count < 0) {
    if (error != "stopped") services.MessageBox("Cannot fetch the points of " + url + ": " + error);
    return nullptr;
  }
  if (count == 0) {
    services.MessageBox("Nothing fetched from " + url + ": no row in view has a finite " + source.x + " and " + source.y);
    return nullptr;
  }
  const double bytes = static_cast<double>(count) * 2 * sizeof(float);
  if (count > INT_MAX || bytes > static_cast<double>(MemoryThatCanBeHad())) {
    services.MessageBox("Cannot fetch the " + std::to_string(count) + " points in view of " + url + " (" +
                        Megabytes(bytes) + "): " +
                        (count > INT_MAX ? "a dataset holds at most 2147483647 points"
                                         : "this machine can give " + Megabytes(static_cast<double>(MemoryThatCanBeHad())) +
                                               " now") +
                        ". A narrower view takes fewer.");
    return nullptr;
  }
  if (count > kFetchAskAbove && !context.ScriptRunning()) {
    VerifyDialog question("The view of " + url + " holds " + std::to_string(count) + " points (" + Megabytes(bytes) +
                          "). Fetch them all?");
    if (services.RunDialog(question) != kDialogOk) return nullptr;
  }
  std::unique_ptr<Dataset> d = NewDataset<RealDataset>(static_cast<int>(count), name, url);
  if (!d) {
    services.MessageBox("Cannot fetch the points of " + url + ": not enough memory for " + Megabytes(bytes));
    return nullptr;
  }
  // As many seconds as a slow network needs for the points; Esc stops it sooner.
  const ClickHouseClient fetcher(source.host, source.port, 3600);
  long long rows = -1;
  context.RunStoppable([&] { rows = FetchPoints(fetcher, source, d->GetPoints(), count, error, stop); });
  if (rows < 0) {
    if (error == "stopped") services.SetPaneText(0, "Fetch stopped; nothing read from " + url + ".");
    else services.MessageBox("Cannot fetch the points of " + url + ": " + error);
    return nullptr;
  }
  if (rows < count) {
    // Rows went since they were counted: the dataset holds those that came.
    std::unique_ptr<Dataset> fewer = NewDataset<RealDataset>(static_cast<int>(rows), name, url);
    if (!fewer) return nullptr;
    if (rows > 0) fewer->SetRows(d->GetPoints(), 0, static_cast<int>(rows) - 1);
    d = std::move(fewer);
  }
  d->ComputeExtrema();
  return d;
}

// Asks whether a summary table is to be made for the source (again, when made is the one out
// of date), and makes it.
void OfferSummary(CommandContext& context, ClickHouseRemote& remote, const ClickHouseSource& source,
                  const std::string& url, const float extrema[4], long long tableRows,
                  const std::optional<SummaryTable>& made) {
  WindowServices& services = context.Services();
  const std::string name = source.database + "." + SummaryTableName(source);
  const std::string question =
      made ? "The summary table " + name + " of " + url + " was made from " + std::to_string(made->madeFrom) +
                 " rows; the table holds " + std::to_string(tableRows) + " now. Make it again (one pass over the table, in the server)?"
           : url + " holds " + std::to_string(tableRows > 0 ? tableRows : 0) + " rows. Make a summary table " + name +
                 " in the server so that wide views draw fast (one pass over the table, about " +
                 Megabytes(static_cast<double>(kSummaryBuckets) * 56) + " at most)?";
  VerifyDialog ask(question, DialogKind::Verify, true);  // a table made in the server
  if (services.RunDialog(ask) != kDialogOk) return;
  services.SetPaneText(0, "Making the summary table " + name + " (Esc stops)...");
  // As long as the server needs for one pass; Esc stops it sooner.
  const ClickHouseClient maker(source.host, source.port, 3600);
  const std::atomic<bool>* stop = context.Cancel().Flag();
  std::string error;
  std::optional<SummaryTable> summary;
  context.RunStoppable([&] {
    if (MakeSummaryTable(maker, source, extrema[0], extrema[1], tableRows > 0 ? tableRows : 0, error, stop))
      summary = FindSummaryTable(maker, source, error, stop);
  });
  if (summary) {
    remote.UseSummary(*summary);
    return;
  }
  if (error == "stopped") services.SetPaneText(0, "The summary table was not made: stopped.");
  else services.MessageBox("Cannot make the summary table " + name + ": " + error + ". Wide views are drawn from the table itself.");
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
  // Whether x is time, by its column's type; a summary made before is used when the table
  // has not changed since (as far as its parts tell: a table with a condition is taken as it
  // is); a time's origin is the summary's, else the least time.
  const std::atomic<bool>* stop = context.Cancel().Flag();
  const ClickHouseClient client(source->host, source->port, 30);
  ClickHouseSource chosen = *source;
  std::optional<SummaryTable> summary;
  long long tableRows = -1;
  bool learnt = false;
  context.RunStoppable([&] {
    if (!(learnt = LearnXKind(client, chosen, error, stop))) return;
    std::string ignored;  // no summary, or none to be had: the table itself is read
    summary = FindSummaryTable(client, chosen, ignored, stop);
    tableRows = TableRows(client, chosen, ignored, stop);
  });
  const bool outOfDate = summary && source->where.empty() && tableRows > 0 &&
                         summary->madeFrom != static_cast<unsigned long long>(tableRows);
  if (learnt && chosen.time != XTime::None) {
    if (summary && !outOfDate) chosen.origin = summary->timeOrigin;
    else context.RunStoppable([&] { learnt = LearnTimeOrigin(client, chosen, error, stop); });
  }
  if (!learnt) {
    if (error != "stopped") services.MessageBox("Cannot open " + url + ": " + error);
    return;
  }
  auto remote = std::make_shared<ClickHouseRemote>(chosen, url);
  if (summary && !outOfDate) remote->UseSummary(*summary);
  // Without a summary the table is read once for its extrema: as long as that takes (an
  // hour at most), Esc stops it.
  float extrema[4] = {};
  long long rows = -1;
  if (!remote->Summary()) services.SetPaneText(0, "Reading the extent of " + url + " (one pass; Esc stops)...");
  context.RunStoppable([&] {
    if (!remote->Extrema(extrema, rows, error, stop, 3600)) rows = -1;
  });
  if (rows < 0) {
    if (error == "stopped") services.SetPaneText(0, "Nothing opened: stopped.");
    else services.MessageBox("Cannot open " + url + ": " + error);
    return;
  }
  if (!remote->Summary() && rows > kSummaryAskAbove)
    OfferSummary(context, *remote, chosen, url, extrema, tableRows, outOfDate ? summary : std::nullopt);
  if (rows == 0) {
    services.MessageBox("Nothing read from " + url + ": no row has a finite " + source->x + " and " + source->y);
    return;
  }
  // No points here: the extrema are the table's, the plot asks the server for each view.
  std::unique_ptr<Dataset> d = NewDataset<RealDataset>(0, UpperCase(source->table + ": " + source->y), url);
  if (!d) return;
  float* e = d->GetExtrema();
  e[0] = extrema[0], e[1] = extrema[1], e[2] = extrema[2], e[3] = extrema[3];
  d->SetRemote(std::move(remote));
  d->SetFile(url);
  if (chosen.time != XTime::None) d->SetXTime(TimeScale{chosen.origin, 0});  // labelled in UTC
  Dataset* added = context.Data().Add(std::move(d));
  context.Plot().AddPlot(added);
  const PlotTitles titles = context.Plot().Titles();
  if (titles.x.empty() && titles.y.empty()) context.Plot().SetTitles({titles.title, source->x, source->y, titles.right});
  ResetView(context);
  services.SetPaneText(0, std::to_string(rows) + " points in " + url);
}

CommandOutcome FetchVisibleCommand::Run(CommandContext& context, NoParams) {
  Dataset* active = context.Plot().ActiveDataset();
  std::optional<ClickHouseSource> source = SourceOf(active);
  if (!source) return Failure("Fetch Visible fetches the points of a dataset kept in a database; the active one is here already.");
  const auto w = context.Plot().CurrentWindow();
  // The rows in the view's x range, compared as the dataset's floats are.
  const std::string x = XOf(*source);
  const std::string range = x + " >= " + ExactNumber(w[0]) + " AND " + x + " <= " + ExactNumber(w[1]);
  source->where = source->where.empty() ? range : "(" + source->where + ") AND " + range;
  const std::string url = active->Remote()->Where();
  std::unique_ptr<Dataset> d = FetchRows(context, *source, url, active->GetName() + " (fetched)");
  if (!d) return Cancelled();
  d->SetXTime(active->XTime());
  const int n = d->GetPointCount();
  Dataset* added = context.Data().Add(std::move(d));
  added->SetUnsaved(true);
  context.Plot().AddPlot(added);
  return Done(std::to_string(n) + " points fetched from " + url);
}

std::optional<std::string> OpenDatabaseCommand::Ask(CommandContext& context) {
  WindowServices& services = context.Services();
  if (context.ScriptRunning() || !services.OffersImportDialog()) {
    const std::optional<std::string> typed = AskInput(
        services, "ClickHouse table (clickhouse://HOST:PORT/DATABASE.TABLE?x=COLUMN&y=COLUMN&where=CONDITION):");
    if (!typed || Trimmed(*typed).empty()) return std::nullopt;
    return std::string(Trimmed(*typed));
  }
  // The listing starts at the server of the last table opened.
  std::string server = "clickhouse://localhost:8123";
  for (int i = context.Data().GetCount() - 1; i >= 0; --i)
    if (const std::optional<ClickHouseSource> s = SourceOf(context.Data().GetAt(i))) {
      server = CLICKHOUSE_SCHEME + s->host + ":" + std::to_string(s->port);
      break;
    }
  OpenDatabaseDialog dialog(server);
  if (services.RunDialog(dialog) != kDialogOk) return std::nullopt;
  return dialog.Address();
}

CommandOutcome OpenDatabaseCommand::Run(CommandContext& context, const std::string& url) {
  OpenDatabase(context, url);
  return Done();
}

}  // namespace torven
