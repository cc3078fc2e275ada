// File Save, Save Workspace, Export and Save Options, and the writers they share with batch
// runs, scripts and the unsaved-data question.
#pragma once

#include <string>

#include "app/Command.h"
#include "app/WindowServices.h"

namespace torven {

// The filter list of the save-file dialog (string 121), then the image formats.
constexpr const char* SAVE_FILTERS =
    "Dataset (.DAT)|*.dat|Workspace (.TVW)|*.tvw|Metafile (.WMF)|*.wmf|"
    "PNG image (.PNG)|*.png|SVG drawing (.SVG)|*.svg|PDF document (.PDF)|*.pdf|"
    "Session (.TVS)|*.tvs|";
// The filter list of File > Export: the image kinds, then the metafile.
constexpr const char* EXPORT_FILTERS =
    "PNG image (.PNG)|*.png|SVG drawing (.SVG)|*.svg|PDF document (.PDF)|*.pdf|"
    "JPEG image (.JPG)|*.jpg|BMP image (.BMP)|*.bmp|TIFF image (.TIFF)|*.tiff|"
    "WebP image (.WEBP)|*.webp|Metafile (.WMF)|*.wmf|";
// A workspace file is for exchange: its counts are 16-bit, its names 24 bytes.
constexpr const char* WORKSPACE_FILTER =
    "Workspace for exchange, at most 32767 values and names of 24 bytes (.TVW)|*.tvw|";

// The active dataset as a text file (only the part in view, when the user says so). Ok when
// written.
CommandOutcome SaveDataFile(CommandContext& context, const std::string& path);
// Every dataset and the plot in a workspace file (.tvw). Ok when written.
CommandOutcome SaveWorkspaceFile(CommandContext& context, const std::string& path);
// The plot as a metafile of the client area's size. Failed only when no metafile could be
// made; a file that cannot be written is said in a box, and the outcome is still Ok.
CommandOutcome WriteMetafile(CommandContext& context, const std::string& path);

// File > Save: by the name's extension a workspace, a metafile, an image, or the active
// dataset as text.
struct SaveCommand {
  using Params = std::string;
  static std::optional<Params> Ask(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, const std::string& path);
};

struct SaveWorkspaceCommand {
  using Params = std::string;
  static std::optional<Params> Ask(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, const std::string& path);
};

// File > Export: the plot as an image of a size and resolution asked in the Export dialog
// (the last one chosen is offered again), or as a metafile.
struct ExportCommand {
  struct Params {
    std::string path;
    ImageSize size;
  };
  static std::optional<Params> Ask(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, const Params& params);
};

TORVEN_PLAIN_COMMAND(SaveOptionsCommand);

}  // namespace torven
