// The Plot and View menus' commands: views, the look of the plot and the plotted items.
#pragma once

#include <array>
#include <string>

#include "app/Command.h"
#include "plot/PlotState.h"

namespace torven {

// With a logarithmic axis: which, and how many plotted points it cannot draw; else empty.
std::string LogAxesNote(const PlotState& plot);

// Commands that only move through the views or change the look.
TORVEN_PLAIN_COMMAND(RedrawCommand);
TORVEN_PLAIN_COMMAND(BackCommand);
TORVEN_PLAIN_COMMAND(ForwardCommand);
TORVEN_PLAIN_COMMAND(UndoZoomCommand);
// Home is a step of the view history: Back returns to the view it was pressed in.
TORVEN_PLAIN_COMMAND(HomeCommand);
TORVEN_PLAIN_COMMAND(CartesianCommand);
TORVEN_PLAIN_COMMAND(PolarCommand);
TORVEN_PLAIN_COMMAND(DropCommand);
// Line, points, line and points or sticks, by the command's id; Toggle swaps line and points.
TORVEN_PLAIN_COMMAND(SymbolCommand);
TORVEN_PLAIN_COMMAND(SymbolToggleCommand);

// Plot > Extrema: "xmin, ymin, xmax, ymax"; a field left out keeps the current view's value.
struct ExtremaCommand {
  using Params = TypedValues<4>;  // xmin, ymin, xmax, ymax
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static std::optional<Params> FromPartner(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, const Params& params);
};

// View > Aspect: the plot rectangle's width over its height, 0.1 to 10.
struct AspectCommand {
  using Params = float;
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static std::optional<Params> FromPartner(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, float ratio);
};

// Plot > Pick: a dataset of the workspace chosen by name is plotted.
struct PickCommand {
  using Params = std::string;
  static std::optional<Params> Ask(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, const std::string& name);
};

// Plot > Grid: lines on or off and the tick counts; a partner sends the counts only.
struct GridCommand {
  using Params = GridSettings;
  static std::optional<Params> Ask(CommandContext& context);
  static std::optional<Params> FromPartner(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, const GridSettings& settings);
};

// Plot > Ticks: "equal" (divisions of the view) or "rounded" (1, 2, 5 × 10^n).
struct TicksCommand {
  using Params = TickStyle;
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, TickStyle style);
};

// Plot > Scale: logarithmic "none", "x", "y" or "xy", then all data shown.
struct ScaleCommand {
  struct Params {
    bool x = false, y = false;
  };
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const Params& axes);
};

// Plot > Titles: "title; x title; y title" and, for a right y axis, "; right title", each
// at most 120 characters.
struct TitlesCommand {
  using Params = PlotTitles;
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const PlotTitles& titles);
};

// Plot > Legend: a corner ("top right" …) or "none".
struct LegendCommand {
  using Params = LegendCorner;
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, LegendCorner corner);
};

// Plot > Style: "font; size in points; line width; marker size" (marker "auto" or pixels),
// e.g. "DejaVu Sans; 11; 2; auto": the text of labels, titles and legend and the datasets'
// look.
struct StyleCommand {
  using Params = PlotStyle;
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const PlotStyle& style);
};
// The style as its answer reads.
std::string StyleAnswer(const PlotStyle& style);

// Plot > Axes: the active dataset on the "left" or "right" y axis of its panel, the right
// one with a range of its own; "right log" makes the right axes logarithmic.
struct AxesCommand : NeedsActiveDataset {
  struct Params {
    bool right = false;
    bool log = false;  // of the right axes
  };
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const Params& params);
};

// Plot > Panels: "count" (1 to 4 stacked panels sharing the x axis) or "count; panel", the
// active dataset moved to that panel (1 the top one); then all data shown.
struct PanelsCommand {
  struct Params {
    int count = 1;
    int panel = 0;  // 0: the active dataset stays where it is
  };
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const Params& params);
};

// Plot > Symbol > Error bars: "on" or "off", the active dataset's error bars drawn or not.
struct ErrorBarsCommand : NeedsActiveDataset {
  using Params = bool;
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, bool on);
};

// Plot > Color: the active item's colour (black changes nothing).
struct ColorCommand {
  using Params = Color;
  static std::optional<Params> Ask(CommandContext& context);
  static std::optional<Params> FromPartner(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, Color color);
};

}  // namespace torven
