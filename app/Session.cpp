// Sessions: the plot's settings by name, and saving and opening session files.
#include "app/Session.h"

#include <algorithm>
#include <cmath>

#include "app/CommandTable.h"
#include "app/Recipe.h"
#include "io/AtomicFile.h"
#include "data/Workspace.h"
#include "plot/PlotState.h"

namespace torven {

namespace {

// The items' columns: one number per plotted item.
constexpr const char* kItemDataset = "item_dataset";  // its dataset's place in the workspace
constexpr const char* kItemSymbol = "item_symbol";
constexpr const char* kItemColour = "item_colour";    // 0xBBGGRR
constexpr const char* kItemPanel = "item_panel";
constexpr const char* kItemRight = "item_right_axis";
constexpr const char* kItemErrorBars = "item_error_bars";

double Flag(bool on) { return on ? 1 : 0; }

// A number of settings, or otherwise when it has none there.
double At(const SessionSettings& s, const char* key, std::size_t i, double otherwise) {
  // A NaN or infinity counts as missing, as does a list too short for place i, so the clamps and
  // casts of the callers do not get one from the file.
  const auto it = s.numbers.find(key);
  return it != s.numbers.end() && i < it->second.size() && std::isfinite(it->second[i]) ? it->second[i]
                                                                                          : otherwise;
}

// The clamp is done in double, before the cast, because converting a double outside the range of
// int is undefined. A line_width of 80 comes out as 50, and 2.9 is cut to 2. The fallback goes
// through the same clamp.
int IntAt(const SessionSettings& s, const char* key, std::size_t i, int otherwise, int low, int high) {
  return static_cast<int>(std::clamp(At(s, key, i, otherwise), double(low), double(high)));
}

// A float of a window, kept as it was (NaN and infinities too).
float FloatAt(const SessionSettings& s, const char* key, std::size_t i) {
  // Unlike At, this makes no finiteness check, and a missing number is 0. ApplySettings compares
  // the list lengths first, so that 0 does not stand in for a lost view number.
  const auto it = s.numbers.find(key);
  return it != s.numbers.end() && i < it->second.size() ? static_cast<float>(it->second[i]) : 0.0f;
}

// Null means the key is absent, which is different from an empty text: an empty title in the
// settings replaces the plot's title, an absent one leaves it. The pointer is into the map of s
// and lasts only as long as that entry.
const std::string* Text(const SessionSettings& s, const char* key) {
  const auto it = s.texts.find(key);
  return it == s.texts.end() ? nullptr : &it->second;
}

}  // namespace

// The counterpart of ApplySettings: both sides agree only through the key names and the order of
// numbers in each list, so a change to either must be made in both. Each number is stored in a
// list of doubles, flags as 1 or 0.
SessionSettings SettingsOf(const PlotState& plot, const Workspace& workspace, const std::string& fitReport) {
  SessionSettings s;
  const PlotTitles& titles = plot.Titles();
  s.texts["title"] = titles.title;
  s.texts["x_title"] = titles.x;
  s.texts["y_title"] = titles.y;
  s.texts["right_title"] = titles.right;
  s.texts["font"] = plot.Style().face;
  if (!fitReport.empty()) s.texts["fit_report"] = fitReport;
  // The style holds tenths of a point: 125 is stored as 12.5 and multiplied back by 10 when
  // applied.
  s.numbers["font_size"] = {plot.Style().pointSize / 10.0};
  s.numbers["line_width"] = {double(plot.Style().lineWidth)};
  s.numbers["marker_size"] = {double(plot.Style().markerSize)};
  s.numbers["legend"] = {double(static_cast<int>(plot.Legend()))};
  s.numbers["rounded_ticks"] = {Flag(plot.GetTickStyle() == TickStyle::Rounded)};
  // Read back by position: 0 is x, 1 is y, 2 is the right axis.
  s.numbers["log_axes"] = {Flag(plot.LogX()), Flag(plot.LogY()), Flag(plot.LogRight())};
  s.numbers["aspect"] = {plot.Aspect()};
  s.numbers["panels"] = {double(plot.Panels())};
  const GridSettings grid = plot.GetGrid().Settings();
  s.numbers["grid"] = {Flag(grid.lines), double(grid.xTicks), double(grid.yTicks)};

  const PlotList& list = plot.List();
  // Naming a key in the map creates its empty list, so a plot without items still has all the item
  // columns.
  for (const char* key : {kItemDataset, kItemSymbol, kItemColour, kItemPanel, kItemRight, kItemErrorBars})
    s.numbers[key];
  // Each pass adds one number to every column, which keeps place i the same item in all of them.
  for (int i = 0; i < list.Count(); ++i) {
    const DatasetPlot& item = *list.At(i);
    s.numbers[kItemDataset].push_back(workspace.IndexOf(item.m_dataset));
    s.numbers[kItemSymbol].push_back(item.m_symbol);
    s.numbers[kItemColour].push_back(item.m_color);
    s.numbers[kItemPanel].push_back(item.m_panel);
    s.numbers[kItemRight].push_back(Flag(item.m_rightAxis));
    s.numbers[kItemErrorBars].push_back(Flag(item.m_errorBars));
    // These two keys exist only when the plot has such an item; ApplySettings reads a missing one
    // as -1, meaning none.
    if (&item == list.Active()) s.numbers["active_item"] = {double(i)};
    if (&item == list.Second()) s.numbers["second_item"] = {double(i)};
  }

  const std::vector<ViewRecord> history = plot.History();
  std::vector<double>& kinds = s.numbers["view_kind"];
  std::vector<double>& windows = s.numbers["view_window"];
  std::vector<double>& ranges = s.numbers["view_axis_ranges"];
  // The views are laid flat, one after another: with four window numbers to a view, those of view
  // 2 are at places 8 to 11.
  for (const ViewRecord& view : history) {
    kinds.push_back(view.kind);
    windows.insert(windows.end(), view.window.begin(), view.window.end());
    for (const auto& range : view.axisRanges) ranges.insert(ranges.end(), range.begin(), range.end());
  }
  s.numbers["current_view"] = {double(plot.CurrentIndex())};
  return s;
}

// A setting that is absent mostly leaves the plot's own value. The order matters: panels before
// items, whose panel numbers are limited by them, and views before the grid. Items are added to
// those already plotted, so OpenSessionFile clears the workspace first.
void ApplySettings(const SessionSettings& s, PlotState& plot, const Workspace& workspace,
                   std::string& fitReport) {
  PlotTitles titles = plot.Titles();
  const std::pair<const char*, std::string*> texts[] = {
      {"title", &titles.title}, {"x_title", &titles.x}, {"y_title", &titles.y}, {"right_title", &titles.right}};
  for (const auto& [key, field] : texts)
    if (const std::string* t = Text(s, key)) *field = *t;
  plot.SetTitles(titles);
  if (const std::string* report = Text(s, "fit_report")) fitReport = *report;

  PlotStyle style = plot.Style();
  if (const std::string* face = Text(s, "font"); face && !face->empty()) style.face = *face;
  // Rounded, not cut, so a product that lands just under a whole number does not lose a tenth of a
  // point. The limits of 1 and 500 points give 10 to 5000 tenths.
  style.pointSize = static_cast<int>(std::lround(std::clamp(At(s, "font_size", 0, style.pointSize / 10.0), 1.0, 500.0) * 10));
  style.lineWidth = IntAt(s, "line_width", 0, style.lineWidth, 1, 50);
  style.markerSize = IntAt(s, "marker_size", 0, style.markerSize, 0, 100);
  plot.SetStyle(style);
  plot.SetLegend(static_cast<LegendCorner>(IntAt(s, "legend", 0, static_cast<int>(plot.Legend()), 0,
                                                 static_cast<int>(LegendCorner::Best))));
  plot.SetTickStyle(At(s, "rounded_ticks", 0, plot.GetTickStyle() == TickStyle::Rounded) != 0
                        ? TickStyle::Rounded
                        : TickStyle::Equal);
  plot.SetLogAxes(At(s, "log_axes", 0, plot.LogX()) != 0, At(s, "log_axes", 1, plot.LogY()) != 0);
  plot.SetLogRight(At(s, "log_axes", 2, plot.LogRight()) != 0);
  const double aspect = At(s, "aspect", 0, plot.Aspect());
  // An aspect out of range is ignored instead of being clamped, and the plot keeps the one it has.
  if (aspect >= 0 && aspect < 1e6) plot.SetAspect(static_cast<float>(aspect));
  plot.SetPanels(IntAt(s, "panels", 0, plot.Panels(), 1, kMaxPanels));

  // The items, in their order, each of a dataset that is there.
  const auto items = s.numbers.find(kItemDataset);
  // The dataset column alone decides how many items there are; where another column is shorter,
  // the item takes that column's fallback.
  const std::size_t count = items == s.numbers.end() ? 0 : items->second.size();
  // One slot per saved item, null where the item was skipped, so saved places still match. If item
  // 1 of three is skipped, an active_item of 2 still finds the third, though it is now second in
  // the plot.
  std::vector<DatasetPlot*> added(count, nullptr);
  for (std::size_t i = 0; i < count; ++i) {
    // Both limits lie just outside the valid places, so a bad index stays bad instead of being
    // pulled onto a real dataset: with 3 datasets, 7 becomes 3 and the item is skipped.
    const int index = IntAt(s, kItemDataset, i, -1, -1, workspace.GetCount());
    if (index < 0 || index >= workspace.GetCount()) continue;
    plot.AddPlot(workspace.GetAt(index));
    // Relies on AddPlot making the new item the active one.
    DatasetPlot& item = *plot.List().Active();
    item.m_symbol = IntAt(s, kItemSymbol, i, item.m_symbol, 0, SYMBOL_STICK);
    item.m_color = static_cast<Color>(IntAt(s, kItemColour, i, static_cast<int>(item.m_color), 0, 0xFFFFFF));
    item.m_panel = IntAt(s, kItemPanel, i, 0, 0, plot.Panels() - 1);
    item.m_rightAxis = At(s, kItemRight, i, 0) != 0;
    // Error bars are on when the column has no number for the item, while the right axis above is
    // off.
    item.m_errorBars = At(s, kItemErrorBars, i, 1) != 0;
    added[i] = &item;
  }
  // Applied only after the loop, since each AddPlot moves the active item. As with the dataset
  // index, -1 and count are the invalid ends, so a place out of range selects nothing.
  const int active = IntAt(s, "active_item", 0, -1, -1, static_cast<int>(count));
  const int second = IntAt(s, "second_item", 0, -1, -1, static_cast<int>(count));
  if (active >= 0 && active < static_cast<int>(count) && added[active]) plot.List().SetActive(added[active]);
  if (second >= 0 && second < static_cast<int>(count) && added[second]) plot.List().SetSecond(added[second]);

  // The views, when the numbers of each are all there.
  const auto kinds = s.numbers.find("view_kind");
  const auto windows = s.numbers.find("view_window");
  const auto ranges = s.numbers.find("view_axis_ranges");
  // Two numbers for each axis slot.
  constexpr std::size_t kRanges = 2 * CartesianTransform::kAxisSlots;
  // With 3 views the window list must hold exactly 12 numbers. If any length disagrees, no view is
  // restored, because the flat lists could no longer be split reliably.
  if (kinds != s.numbers.end() && windows != s.numbers.end() && ranges != s.numbers.end() &&
      windows->second.size() == 4 * kinds->second.size() && ranges->second.size() == kRanges * kinds->second.size()) {
    std::vector<ViewRecord> history;
    for (std::size_t v = 0; v < kinds->second.size(); ++v) {
      ViewRecord view;
      view.kind = kinds->second[v] == VIEW_POLAR ? VIEW_POLAR : VIEW_CARTESIAN;
      for (std::size_t k = 0; k < 4; ++k) view.window[k] = FloatAt(s, "view_window", 4 * v + k);
      // k / 2 is the axis slot and k % 2 the end of its range: k = 5 is the second number of slot
      // 2.
      for (std::size_t k = 0; k < kRanges; ++k) view.axisRanges[k / 2][k % 2] = FloatAt(s, "view_axis_ranges", kRanges * v + k);
      history.push_back(view);
    }
    plot.RestoreHistory(history, IntAt(s, "current_view", 0, 0, 0, static_cast<int>(history.size()) - 1));
  }
  // The grid last: a view's grid is made anew with the view.
  GridSettings grid = plot.GetGrid().Settings();
  grid.lines = At(s, "grid", 0, grid.lines) != 0;
  grid.xTicks = IntAt(s, "grid", 1, grid.xTicks, 0, 100);
  grid.yTicks = IntAt(s, "grid", 2, grid.yTicks, 0, 100);
  plot.ApplyGrid(grid);
}

// Only gathers and writes: the datasets are borrowed from the workspace and their unsaved marks
// are left alone. The recipe is added here because SettingsOf sees only the plot, the workspace
// and the fit report.
WriteResult WriteWindowSession(CommandContext& context, const std::string& path) {
  const Workspace& ws = context.Data();
  std::vector<const Dataset*> datasets;
  for (int i = 0; i < ws.GetCount(); ++i) datasets.push_back(ws.GetAt(i));
  SessionSettings settings = SettingsOf(context.Plot(), ws, context.FitReport());
  settings.texts["recipe"] = context.GetRecipe().Text();
  return WriteSessionFile(path, datasets, settings);
}

CommandOutcome SaveSessionFile(CommandContext& context, const std::string& path) {
  Workspace& ws = context.Data();
  WriteResult written;
  // A large session takes a while: written beside the window.
  if (!RunOperation(context, "Save Session", [&](const WorkControl&) { written = WriteWindowSession(context, path); }))
    return Cancelled();
  // The unsaved marks, the session path and the saved note change only past this point, so a
  // failed write leaves the window still counting its data as unsaved.
  if (!written.Ok()) return Failure(written.message);
  for (int i = 0; i < ws.GetCount(); ++i) ws.GetAt(i)->SetUnsaved(false);
  context.SessionPath() = path;
  context.NoteSessionSaved();
  context.Services().NoteOpenedFile(path);
  return Done("Session saved to " + path + ": " + std::to_string(ws.GetCount()) + " datasets");
}

// The file is read completely into content before the window is touched, so a stopped read, a read
// error or a refused discard returns false with the workspace as it was.
bool OpenSessionFile(CommandContext& context, const std::string& path) {
  SessionContent content;
  if (!RunOperation(context, "Open Session", [&](const WorkControl&) { content = ReadSessionFile(path); }))
    return false;
  if (!content.error.empty()) {
    context.Services().MessageBox(content.error);
    return false;
  }
  // The session takes the window's place: unsaved datasets are asked about first.
  if (!context.ScriptRunning() && context.Services().AsksBeforeDiscarding() && !context.ConfirmDiscard()) return false;
  context.ClearWorkspace();
  Workspace& ws = context.Data();
  // The datasets go in before the settings and in file order, since item_dataset refers to them by
  // their place in the workspace.
  for (auto& d : content.datasets) ws.Add(std::move(d));
  ApplySettings(content.settings, context.Plot(), ws, context.FitReport());
  // Without saved views ApplySettings restores no history, so a view is set up here.
  if (!content.settings.numbers.count("view_kind")) ResetView(context);
  // The session's recipe makes its figure from the files it was made from; without one, the
  // session itself is what the figure is made from.
  const auto recipe = content.settings.texts.find("recipe");
  if (recipe != content.settings.texts.end() && !Recipe::Bare(recipe->second)) {
    context.GetRecipe().Replace(recipe->second);
  } else {
    context.GetRecipe().Replace("");
    if (!context.ScriptRunning()) context.NoteOpened(path);
  }
  context.SessionPath() = path;
  context.NoteSessionSaved();
  context.Services().NoteOpenedFile(path);
  context.Services().SetPaneText(0, "Session " + path + ": " + std::to_string(ws.GetCount()) + " datasets");
  return true;
}

std::optional<std::string> SaveRecipeCommand::Ask(CommandContext& context) {
  std::optional<std::string> chosen = context.Services().AskSaveFile(RECIPE_FILTER);
  if (!chosen || chosen->empty()) return std::nullopt;
  return chosen;
}

CommandOutcome SaveRecipeCommand::Run(CommandContext& context, const std::string& path) {
  const WriteResult written = WriteFileAtomically(path, context.GetRecipe().Text());
  if (!written.Ok()) return Failure(written.message);
  return Done("Recipe saved to " + path);
}

// Only the plain save command reuses the known path without asking. Other commands that come here,
// and a window whose session was neither opened nor saved yet, get the dialog. An empty name
// counts as cancelled.
std::optional<std::string> SaveSessionCommand::Ask(CommandContext& context) {
  if (!context.SessionPath().empty() && context.Call().id == ID_FILE_SAVE_SESSION) return context.SessionPath();
  std::optional<std::string> chosen = context.Services().AskSaveFile(SESSION_FILTER);
  if (!chosen || chosen->empty()) return std::nullopt;
  return chosen;
}

CommandOutcome SaveSessionCommand::Run(CommandContext& context, const std::string& path) {
  return SaveSessionFile(context, path);
}

}  // namespace torven
