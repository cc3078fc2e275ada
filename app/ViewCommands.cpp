// The Plot and View menus' commands: views, the look of the plot and the plotted items.
#include "app/ViewCommands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/CommandTable.h"
#include "app/Dialog.h"
#include "data/Text.h"
#include "data/Workspace.h"
#include "io/ParseLine.h"

namespace torven {

namespace {

// Carries out the plot's view, scale, style and item commands. For a typed command, Ask words the
// question, usually with the present state as the offered answer, Parse checks the text without
// touching the plot, and Run applies the result to PlotState. Some commands can take their
// parameters from the partner instead, and Pick, Grid and Color ask through a dialog. Commands
// that change which data or axes are shown call ResetView after the change, so the order in Run
// matters.
const std::pair<const char*, LegendCorner> kCorners[] = {
    {"none", LegendCorner::None},
    {"top right", LegendCorner::TopRight},
    {"top left", LegendCorner::TopLeft},
    {"bottom right", LegendCorner::BottomRight},
    {"bottom left", LegendCorner::BottomLeft},
    {"outside right", LegendCorner::OutsideRight},
    {"best", LegendCorner::Best}};

}  // namespace

// Returns an empty text when both axes are linear, which ScaleCommand::Run turns into its own
// message. The count covers all points of the plotted datasets, not just those inside the current
// view.
std::string LogAxesNote(const PlotState& plot) {
  const bool x = plot.LogX(), y = plot.LogY();
  if (!x && !y) return "";
  // Points with a value of 0 or less on a logarithmic axis leave gaps: said, with how many.
  long long hidden = 0;
  const PlotList& list = plot.List();
  for (int i = 0; i < list.Count(); ++i) {
    const Dataset* d = list.At(i)->m_dataset;
    const float* p = d->GetPoints();
    const int k = d->GetDimension();
    // Points lie k floats apart with x first and y second: with k = 3, point 2 has x at p[6] and y
    // at p[7]. A dataset whose points are null adds nothing. A point that fails on both axes
    // counts once, and a NaN does not count, since its comparison is false.
    for (long long j = 0; p && j < d->GetPointCount(); ++j)
      hidden += (x && p[j * k] <= 0) || (y && p[j * k + 1] <= 0);
  }
  std::string note = std::string(x && y ? "Both axes" : x ? "The x axis" : "The y axis") +
                     " logarithmic (Plot > Scale)";
  if (hidden > 0)
    note += "; " + std::to_string(hidden) + (hidden == 1 ? " point" : " points") +
            " at 0 or below not drawn";
  return note;
}

CommandOutcome RedrawCommand::Run(CommandContext& context, NoParams) {
  context.Plot().Touch();
  return Done();
}

CommandOutcome BackCommand::Run(CommandContext& context, NoParams) {
  context.Plot().Back();
  return Done();
}

CommandOutcome ForwardCommand::Run(CommandContext& context, NoParams) {
  context.Plot().Forward();
  return Done();
}

CommandOutcome UndoZoomCommand::Run(CommandContext& context, NoParams) {
  context.Plot().RemoveCurrentView();
  return Done();
}

CommandOutcome HomeCommand::Run(CommandContext& context, NoParams) {
  PlotState& plot = context.Plot();
  // The home view is refitted before it is read, so the window pushed below is the one FitHome
  // left in view 0.
  plot.FitHome();
  const CartesianTransform* home = plot.ViewAt(0);
  // Away from view 0, home is pushed as a further view with the same kind and window, so the view
  // being left stays in the history. At view 0 there is nothing to push.
  if (plot.CurrentIndex() != 0 && home)
    plot.PushView(home->IsPolar() ? VIEW_POLAR : VIEW_CARTESIAN, home->m_window);
  else
    plot.GoHome();
  return Done();
}

CommandOutcome CartesianCommand::Run(CommandContext& context, NoParams) {
  context.Plot().SwitchToCartesian();
  return Done();
}

CommandOutcome PolarCommand::Run(CommandContext& context, NoParams) {
  context.Plot().SwitchToPolar();
  return Done();
}

CommandOutcome DropCommand::Run(CommandContext& context, NoParams) {
  context.Plot().DropActivePlot();
  // The fit follows the drop so that it works from the items that remain.
  context.Plot().FitHome();
  return Done();
}

CommandOutcome SymbolCommand::Run(CommandContext& context, NoParams) {
  const int id = context.Call().id;
  // An id other than the three tested here gives the plain line.
  context.Plot().SetActiveSymbol(id == ID_SYMBOL_POINT        ? SYMBOL_POINT
                                 : id == ID_SYMBOL_LINE_POINT ? SYMBOL_LINE_POINT
                                 : id == ID_SYMBOL_STICK      ? SYMBOL_STICK
                                                              : SYMBOL_LINE);
  return Done();
}

CommandOutcome SymbolToggleCommand::Run(CommandContext& context, NoParams) {
  context.Plot().ToggleActiveSymbol();
  return Done();
}

Question ExtremaCommand::Ask(CommandContext& context) {
  const auto w = context.Plot().CurrentWindow();
  // The view shown is offered, each limit in the fewest digits that give it back exactly.
  std::string shown;
  // The window holds xmin, xmax, ymin, ymax, while the question lists xmin, ymin, xmax, ymax, so
  // the middle two are exchanged. A window of {0, 10, -1, 1} is offered as "0, -1, 10, 1".
  for (float v : {w[0], w[2], w[1], w[3]}) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    // to_chars writes no terminating null, so the string is built from the range up to end.
    shown += (shown.empty() ? "" : ", ") + std::string(text, end);
  }
  return {"Enter xmin, ymin, xmax, ymax:", shown};
}

Parsed<ExtremaCommand::Params> ExtremaCommand::Parse(std::string_view text) {
  if (text.empty()) return Parsed<Params>::Nothing();
  // A slot that the answer does not fill (also an empty field) keeps the view's value.
  return ParseTypedValues<4>(text);
}

std::optional<ExtremaCommand::Params> ExtremaCommand::FromPartner(CommandContext& context) {
  const auto slots = context.Partner().Extrema();
  if (!slots) return std::nullopt;
  // All four slots are marked as filled, so no limit of the present view is kept.
  return Params{*slots, {true, true, true, true}};
}

CommandOutcome ExtremaCommand::Run(CommandContext& context, const Params& params) {
  const auto w = context.Plot().CurrentWindow();
  // The view's limits are put in the question's order before the answer is laid over them. With a
  // window of {0, 10, -1, 1}, an answer that fills only the third slot with 5 gives 0, -1, 5, 1,
  // and the view pushed below is {0, 5, -1, 1}.
  const std::array<float, 4> slots = params.Over({w[0], w[2], w[1], w[3]});
  // A view needs finite limits (a partner's NaN, or a double beyond a float's range, is none).
  for (float s : slots)
    if (!std::isfinite(s)) return Cancelled();
  context.Plot().PushView(VIEW_CARTESIAN, {slots[0], slots[2], slots[1], slots[3]});
  return Done();
}

// The present ratio appears only in the prompt, rounded to two decimals. The offered answer is
// empty, which Parse takes as nothing entered.
Question AspectCommand::Ask(CommandContext& context) {
  char prompt[256];
  std::snprintf(prompt, sizeof prompt, "Current aspect ratio = %4.2f\nEnter desired ratio:",
                static_cast<double>(context.Plot().CurrentAspect()));
  return {prompt, ""};
}

Parsed<float> AspectCommand::Parse(std::string_view text) {
  float values[PARSE_MAX_VALUES];
  // Only the first number counts; further ones on the line are ignored. The range is checked in
  // Run, so that a ratio from the partner passes the same test.
  if (text.empty() || ParseLine(std::string(text), values) < 1) return Parsed<float>::Nothing();
  return values[0];
}

std::optional<float> AspectCommand::FromPartner(CommandContext& context) {
  return context.Partner().Aspect();
}

CommandOutcome AspectCommand::Run(CommandContext& context, float ratio) {
  // Both bounds are allowed. Written as a negated range, the test also refuses a NaN, for which
  // each comparison is false.
  if (!(ratio >= 0.1f && ratio <= 10.0f)) return Failure("Illegal aspect ratio");
  context.Plot().SetAspect(ratio);
  return Done();
}

std::optional<std::string> PickCommand::Ask(CommandContext& context) {
  if (context.Data().GetCount() == 0) {
    context.Services().MessageBox("There are no datasets in the database.");
    return std::nullopt;
  }
  std::vector<std::string> names;
  context.Data().GetNames(names);
  PickDataDialog pick(names);  // every dataset, not only the first 32
  // Closing the dialog without a selected row counts as a cancel; a negative index must not reach
  // names.at below.
  if (context.Services().RunDialog(pick) == kDialogCancel || pick.Selection() < 0)
    return std::nullopt;
  return names.at(pick.Selection());
}

CommandOutcome PickCommand::Run(CommandContext& context, const std::string& name) {
  // The dataset is looked up again by its name, since the parameter carries no pointer; a name no
  // longer in the workspace cancels the command.
  Dataset* d = context.Data().FindByName(name);
  if (!d) return Cancelled();
  context.Plot().AddPlot(d);
  ResetView(context);
  return Done();
}

std::optional<GridSettings> GridCommand::Ask(CommandContext& context) {
  GridDialog dialog(context.Plot().GetGrid().Settings());
  if (context.Services().RunDialog(dialog) != kDialogOk) return std::nullopt;
  return dialog.Settings();
}

// The partner sends the tick counts; the lines stay as they are.
std::optional<GridSettings> GridCommand::FromPartner(CommandContext& context) {
  const auto ticks = context.Partner().Ticks();
  if (!ticks) return std::nullopt;
  GridSettings settings = context.Plot().GetGrid().Settings();
  settings.xTicks = ticks->first;
  settings.yTicks = ticks->second;
  return settings;
}

CommandOutcome GridCommand::Run(CommandContext& context, const GridSettings& settings) {
  context.Plot().ApplyGrid(settings);
  return Done();
}

Question TicksCommand::Ask(CommandContext& context) {
  return {"Ticks (equal or rounded):",
          context.Plot().GetTickStyle() == TickStyle::Rounded ? "rounded" : "equal"};
}

Parsed<TickStyle> TicksCommand::Parse(std::string_view text) {
  const std::string answer = Keyword(text);
  // Other words are an error rather than falling back to equal, so a typing mistake cannot change
  // the ticks.
  if (answer != "equal" && answer != "rounded")
    return Parsed<TickStyle>::Error(
        "Ticks takes equal (divisions of the view) or rounded (1, 2, 5 x 10^n)");
  return answer == "rounded" ? TickStyle::Rounded : TickStyle::Equal;
}

CommandOutcome TicksCommand::Run(CommandContext& context, TickStyle style) {
  context.Plot().SetTickStyle(style);
  return Done();
}

Question ScaleCommand::Ask(CommandContext& context) {
  const bool x = context.Plot().LogX(), y = context.Plot().LogY();
  return {"Log axes (none, x, y or xy):", x && y ? "xy" : x ? "x" : y ? "y" : "none"};
}

Parsed<ScaleCommand::Params> ScaleCommand::Parse(std::string_view text) {
  const std::string answer = Keyword(text);
  if (answer != "none" && answer != "x" && answer != "y" && answer != "xy")
    return Parsed<Params>::Error(
        "Scale takes none, x, y or xy (the axes drawn logarithmically)");
  // Only the four accepted words get here, so looking for the letters is enough: "xy" sets both
  // axes and "none" contains neither letter. "yx" has already been refused.
  return Params{answer.find('x') != std::string::npos, answer.find('y') != std::string::npos};
}

CommandOutcome ScaleCommand::Run(CommandContext& context, const Params& axes) {
  context.Plot().SetLogAxes(axes.x, axes.y);
  ResetView(context);
  // The note reads the plot's own log settings, so it has to come after SetLogAxes.
  const std::string note = LogAxesNote(context.Plot());
  return Done(note.empty() ? "Linear axes" : note);
}

Question TitlesCommand::Ask(CommandContext& context) {
  const PlotTitles& now = context.Plot().Titles();
  // The right axis title is offered only when there is one, so the usual answer has three fields.
  return {"Title; x axis title; y axis title; right y axis title:",
          now.title + "; " + now.x + "; " + now.y + (now.right.empty() ? "" : "; " + now.right)};
}

// Splits at semicolons into at most four fields; a fifth is ignored. "A; B" gives the title A and
// the x axis title B and leaves the other two empty. Run sets all four, so a field left out clears
// its title instead of keeping it.
Parsed<PlotTitles> TitlesCommand::Parse(std::string_view text) {
  PlotTitles titles;
  std::string* fields[] = {&titles.title, &titles.x, &titles.y, &titles.right};
  std::size_t start = 0;
  for (std::string* field : fields) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    // After the last field, start is one past the end of the text, where substr would throw, hence
    // the test. Each title is trimmed first and then cut to 120 bytes.
    if (start <= text.size()) *field = Trimmed(text.substr(start, end - start)).substr(0, 120);
    start = end + 1;
  }
  return titles;
}

CommandOutcome TitlesCommand::Run(CommandContext& context, const PlotTitles& titles) {
  context.Plot().SetTitles(titles);
  return Done();
}

Question LegendCommand::Ask(CommandContext& context) {
  const char* now = "best";  // a new legend goes where it hides the least
  // A hidden legend is offered as "best", so accepting the offered answer shows it; a visible one
  // is offered its present corner.
  for (const auto& [name, corner] : kCorners)
    if (corner == context.Plot().Legend() && corner != LegendCorner::None) now = name;
  return {"Legend corner (best, top right, top left, bottom right, bottom left, outside right or "
          "none):",
          now};
}

Parsed<LegendCorner> LegendCommand::Parse(std::string_view text) {
  // The same table serves Ask and Parse, so a name offered there is one that is accepted here. The
  // error text and the prompt list the names separately and must be kept in step with it.
  for (const auto& [name, corner] : kCorners)
    if (Keyword(text) == name) return corner;
  return Parsed<LegendCorner>::Error(
      "Legend takes best, top right, top left, bottom right, bottom left, outside right or none");
}

CommandOutcome LegendCommand::Run(CommandContext& context, LegendCorner corner) {
  context.Plot().SetLegend(corner);
  return Done();
}

Question ErrorBarsCommand::Ask(CommandContext& context) {
  const DatasetPlot* active = context.Plot().List().Active();
  // Offers the present state, or "on" when no dataset is active.
  return {"Error bars of the active dataset (on or off):",
          active && !active->m_errorBars ? "off" : "on"};
}

Parsed<bool> ErrorBarsCommand::Parse(std::string_view text) {
  const std::string answer = Keyword(text);
  if (answer != "on" && answer != "off") return Parsed<bool>::Error("Error bars takes on or off");
  return answer == "on";
}

CommandOutcome ErrorBarsCommand::Run(CommandContext& context, bool on) {
  DatasetPlot& active = *context.Plot().List().Active();
  active.m_errorBars = on;
  // The flag is set on the plotted item itself, not through PlotState, so the plot has to be told
  // to redraw.
  context.Plot().Touch();
  // The setting is kept even when the dataset has no errors; the message explains why nothing
  // appears.
  if (on && active.m_dataset->Errors().Empty())
    return Done(active.m_dataset->GetName() + " has no error bars (read them with its columns: 1 2 3e)");
  return Done();
}

Question AxesCommand::Ask(CommandContext& context) {
  const PlotState& plot = context.Plot();
  const DatasetPlot* active = plot.List().Active();
  // The logarithmic setting belongs to the plot's right axis as a whole, not to the dataset, so it
  // is reported only for a dataset placed on that side.
  return {"Y axis of the active dataset (left, right or right log):",
          active && active->m_rightAxis ? (plot.LogRight() ? "right log" : "right") : "left"};
}

Parsed<AxesCommand::Params> AxesCommand::Parse(std::string_view text) {
  const std::string side = Keyword(text);
  if (side == "left") return Params{false, false};
  if (side == "right") return Params{true, false};
  if (side == "right log") return Params{true, true};
  return Parsed<Params>::Error("Axes takes left, right or right log");
}

CommandOutcome AxesCommand::Run(CommandContext& context, const Params& params) {
  PlotState& plot = context.Plot();
  // PlaceActive sets panel and side together, so the present panel is passed back to keep it.
  plot.PlaceActive(plot.List().Active()->m_panel, params.right);
  // Moving a dataset to the left leaves the right axis's log setting alone, as other datasets may
  // still be drawn against it.
  if (params.right) plot.SetLogRight(params.log);
  ResetView(context);
  return Done();
}

Question PanelsCommand::Ask(CommandContext& context) {
  const PlotState& plot = context.Plot();
  const DatasetPlot* active = plot.List().Active();
  // Panels are counted from 0 in the plot and from 1 in the question, so m_panel 0 is shown as 1.
  return {"Panels (1 to 4); panel of the active dataset (1 the top one):",
          std::to_string(plot.Panels()) + "; " + std::to_string(active ? active->m_panel + 1 : 1)};
}

// The panel is optional: "3" sets only the count, and "3; 2" also names the second panel. "2; 3"
// is refused because the panel exceeds the count, and "3;" because an announced panel may not be
// empty.
Parsed<PanelsCommand::Params> PanelsCommand::Parse(std::string_view text) {
  Params params;
  const auto refused = [] {
    return Parsed<Params>::Error("Panels takes a count of 1 to 4 and a panel from 1 to the count");
  };
  const std::size_t semicolon = text.find(';');
  const std::string_view count = Trimmed(text.substr(0, semicolon));
  auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), params.count);
  // The number must use up the whole field, so "2x" is refused even though from_chars reads the 2.
  if (ec != std::errc() || end != count.data() + count.size() || params.count < 1 ||
      params.count > kMaxPanels)
    return refused();
  if (semicolon != std::string_view::npos) {
    const std::string_view panel = Trimmed(text.substr(semicolon + 1));
    auto [pend, pec] = std::from_chars(panel.data(), panel.data() + panel.size(), params.panel);
    if (pec != std::errc() || pend != panel.data() + panel.size() || params.panel < 1 ||
        params.panel > params.count)
      return refused();
  }
  return params;
}

CommandOutcome PanelsCommand::Run(CommandContext& context, const Params& params) {
  PlotState& plot = context.Plot();
  // The count is set first, so that the panel the dataset is moved to exists by then.
  plot.SetPanels(params.count);
  // A panel of 0 or less moves nothing. Otherwise the typed number goes back to counting from 0,
  // and the dataset keeps its side.
  if (params.panel > 0 && plot.List().Active())
    plot.PlaceActive(params.panel - 1, plot.List().Active()->m_rightAxis);
  ResetView(context);
  return Done();
}

// Writes a style in the form StyleCommand::Parse reads, so an offered answer can be accepted
// unchanged. The size is kept in tenths of a point: 105 becomes "10.5" and 120 becomes "12". A
// marker size of 0 is written as "auto".
std::string StyleAnswer(const PlotStyle& style) {
  const int tenths = style.pointSize;
  std::string size = std::to_string(tenths / 10);
  if (tenths % 10) size += "." + std::to_string(tenths % 10);
  return style.face + "; " + size + "; " + std::to_string(style.lineWidth) + "; " +
         (style.markerSize > 0 ? std::to_string(style.markerSize) : "auto");
}

Question StyleCommand::Ask(CommandContext& context) {
  // The faces offered: the one in use by default, then the sans faces installed.
  std::string offered = "Courier New";
  int shown = 0;
  // The counter stands last in the condition, so only sans faces raise it, and at most four are
  // added.
  for (const std::string& face : context.Services().FontFamilies())
    if (face != offered && face.find("Sans") != std::string::npos && shown++ < 4)
      offered += ", " + face;
  return {"Font (" + offered + ", ...); size in points; line width; marker size (auto or pixels):",
          StyleAnswer(context.Plot().Style())};
}

Parsed<PlotStyle> StyleCommand::Parse(std::string_view text) {
  std::vector<std::string> fields;
  // The bound includes the text's size, so a trailing semicolon yields an empty last field: "a;
  // b;" has three fields. The count of exactly four is checked afterwards.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    fields.emplace_back(Trimmed(text.substr(start, end - start)));
    start = end + 1;
  }
  const auto refused = [] {
    return Parsed<PlotStyle>::Error(
        "Style takes a font; a size of 4 to 72 points; a line width of 1 to 10; a marker size of "
        "1 to 30 or auto");
  };
  PlotStyle style;
  if (fields.size() != 4 || fields[0].empty() || fields[0].size() > 60) return refused();
  style.face = fields[0];
  double points = 0;
  // Accepts a field only when the whole of it is a number, so "12pt" is refused; value's type
  // decides whether a fraction is read.
  const auto number = [](const std::string& field, auto& value) {
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    return ec == std::errc() && end == field.data() + field.size();
  };
  // from_chars can read "nan" into a double, and the negated range refuses that as well.
  if (!number(fields[1], points) || !(points >= 4 && points <= 72)) return refused();
  // Rounded to the nearest tenth: 10.5 points are kept as 105, and 10.25 becomes 103.
  style.pointSize = static_cast<int>(std::lround(points * 10));
  if (!number(fields[2], style.lineWidth) || style.lineWidth < 1 || style.lineWidth > 10)
    return refused();
  if (Keyword(fields[3]) == "auto") {
    style.markerSize = 0;
  } else if (!number(fields[3], style.markerSize) || style.markerSize < 1 || style.markerSize > 30) {
    return refused();
  }
  return style;
}

CommandOutcome StyleCommand::Run(CommandContext& context, const PlotStyle& style) {
  // The font is checked here because Parse has only the text and no access to the installed
  // families. If the list comes back empty the name is accepted unchecked. A failure leaves the
  // present style in place.
  const std::vector<std::string> installed = context.Services().FontFamilies();
  // "Courier New" is the default's name, which the system maps to a face of its metrics.
  if (!installed.empty() && style.face != PlotStyle{}.face &&
      std::find(installed.begin(), installed.end(), style.face) == installed.end())
    return Failure("The font " + style.face + " is not installed");
  context.Plot().SetStyle(style);
  return Done();
}

std::optional<Color> ColorCommand::Ask(CommandContext& context) {
  const PlotList& list = context.Plot().List();
  // With no active dataset the choice starts at 0, the value that Run treats as no change.
  return context.Services().AskColor(list.Active() ? list.Active()->m_color : Color{0});
}

std::optional<Color> ColorCommand::FromPartner(CommandContext& context) {
  return context.Partner().Colour();
}

CommandOutcome ColorCommand::Run(CommandContext& context, Color color) {
  if (color == 0) return Done();  // black changes nothing
  context.Plot().SetActiveColor(color);
  return Done();
}

}  // namespace torven
