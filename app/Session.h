// Sessions: the whole window (datasets, plot, views, look, the last fit's report) as a
// session file, and File > Save Session.
#pragma once

#include <string>

#include "app/Command.h"
#include "io/SessionFile.h"

namespace torven {

constexpr const char* SESSION_FILTER = "Session (.TVS)|*.tvs|";
constexpr const char* RECIPE_FILTER = "Forth recipe (.4TH)|*.4th|";

// The plot's settings as a session names them: titles, legend, ticks, grid, log axes,
// aspect, panels, style, the plotted items (by their dataset's place in the workspace), the
// history of views, and the fit report.
SessionSettings SettingsOf(const PlotState& plot, const Workspace& workspace, const std::string& fitReport);
// The plot made to show what settings say, its items drawing the workspace's datasets; what
// a setting does not say stays as it is. The fit report, when there is one.
void ApplySettings(const SessionSettings& settings, PlotState& plot, const Workspace& workspace,
                   std::string& fitReport);

// The workspace, the plot and the recipe as a session at path; nothing in the window changes.
WriteResult WriteWindowSession(CommandContext& context, const std::string& path);
// Every dataset and the plot in a session file; the window's session is that file from now.
CommandOutcome SaveSessionFile(CommandContext& context, const std::string& path);
// The session in place of the workspace and the plot: true. Nothing changes when it cannot be
// read or the user keeps the unsaved work: false.
bool OpenSessionFile(CommandContext& context, const std::string& path);

// File > Save Recipe: the figure's recipe as a Forth file.
struct SaveRecipeCommand {
  using Params = std::string;
  static std::optional<Params> Ask(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, const std::string& path);
};

// File > Save Session: to the window's session file, or one asked for.
struct SaveSessionCommand {
  using Params = std::string;
  static std::optional<Params> Ask(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, const std::string& path);
};

}  // namespace torven
