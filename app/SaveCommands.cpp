// File Save, Save Workspace, Export and Save Options.
#include "app/SaveCommands.h"

#include "app/ExportDialog.h"
#include "app/Output.h"
#include "app/Recipe.h"
#include "app/Session.h"
#include "data/Workspace.h"
#include "io/AtomicFile.h"
#include "io/DataExport.h"
#include "io/FileName.h"
#include "io/WorkspaceFile.h"
#include "plot/PlotState.h"

namespace torven {

CommandOutcome SaveDataFile(CommandContext& context, const std::string& path) {
  PlotState& plot = context.Plot();
  const Dataset* d = plot.ActiveDataset();
  if (!d) return Cancelled();
  const auto w = plot.CurrentWindow();
  const int n = d->GetPointCount();
  // What the plot shows: a polar view draws every point; a Cartesian one the points whose x
  // lies in the view, which for x in order are one run and otherwise any of them, kept in
  // their order.
  const bool polar = plot.CurrentView()->IsPolar();
  const bool sorted = d->IsSortedByX();
  int first = 0, last = n - 1;
  bool visible = true, whole = true;
  if (!polar && sorted) {
    // A view between two points is visible with an empty run: the header alone is saved.
    visible = d->GetRange(w[0], w[1], first, last);
    whole = first == 0 && last == n - 1;
  } else if (!polar) {
    const int inView = CountPointsInRange(*d, w[0], w[1]);
    visible = inView > 0;
    whole = inView == n;
  }
  if (!visible) return Failure("Active dataset not visible in plot window.");
  bool part = false;
  if (!whole) {
    VerifyDialog verify("Save only data in window domain?");
    const int answer = context.Services().RunDialog(verify);
    if (answer == kDialogOk)
      part = true;
    else if (answer != kVerifyNo)
      return StoppedWith("Save cancelled.");
  }
  const SaveOptions& options = context.Data().GetSaveOptions();
  // Beside the window: a large dataset takes a while to write as text.
  WriteResult r;
  // The old file stays as it was when the writing runs out of memory: its temporary file
  // goes as the work unwinds.
  if (!RunOperation(context, "Save", [&](const WorkControl& control) {
        r = !part    ? WriteDataFile(options, d, 0, n - 1, path, control)
            : sorted ? WriteDataFile(options, d, first, last, path, control)
                     : WriteDataFileInRange(options, d, w[0], w[1], path, control);
      }))
    return Cancelled();
  if (r.code == WriteCode::Failed) return Failure(r.message);
  if (r.code == WriteCode::Stopped) return StoppedWith("Save stopped; " + path + " is as it was.");
  if (!part) {
    // Every point is in the file now (a part leaves the dataset unsaved).
    plot.ActiveDataset()->SetUnsaved(false);
    plot.ActiveDataset()->SetFile(path);
  }
  return Done();
}

CommandOutcome SaveWorkspaceFile(CommandContext& context, const std::string& path) {
  Workspace& ws = context.Data();
  std::vector<WorkspacePlot> plotted;
  const PlotList& list = context.Plot().List();
  for (int i = 0; i < list.Count(); ++i)
    plotted.push_back({list.At(i)->m_dataset, LetterOfSymbol(list.At(i)->m_symbol)});
  WorkspaceFile image;
  bool cut = false;
  std::string error;
  if (!MakeWorkspaceImage(ws, plotted, image, cut, error)) return Failure(error);
  const WriteResult written = WriteFileAtomically(path, EncodeWorkspaceFile(image));
  if (!written.Ok()) return Failure(written.message);
  for (int i = 0; i < ws.GetCount(); ++i) {
    ws.GetAt(i)->SetUnsaved(false);
    ws.GetAt(i)->SetFile(path);
  }
  return Done("Workspace saved to " + path + ": " + std::to_string(ws.GetCount()) + " datasets" +
              (cut ? "; names cut to 24 bytes" : ""));
}

CommandOutcome WriteMetafile(CommandContext& context, const std::string& path) {
  WindowServices& services = context.Services();
  const Rect client = services.ClientRect();
  std::unique_ptr<MetafileRecorder> metafile = services.CreateMetafile(client);
  if (!metafile) return Failure("Metafile creation failed!");
  PlotState& plot = context.Plot();
  plot.Layout(client, &metafile->Drawing());
  plot.Draw(metafile->Drawing());
  const std::vector<std::uint8_t> bytes = MetafileFile(client, *metafile);
  const std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  plot.Touch();  // laid out for the screen again
  // Encoded in memory and written beside the target, then renamed over it: no intermediate
  // file is left anywhere, and a failed write keeps the old file.
  if (const WriteResult written = WriteFileAtomically(path, file); !written.Ok())
    services.MessageBox("Error opening output file!\n" + written.message);
  return Done();
}

namespace {
// The file a save goes to, chosen in the save-file dialog; nothing without datasets.
std::optional<std::string> AskSavePath(CommandContext& context, const char* filters) {
  if (context.Data().GetCount() == 0) return std::nullopt;
  std::optional<std::string> chosen = context.Services().AskSaveFile(filters);
  if (!chosen || chosen->empty()) return std::nullopt;
  return chosen;
}
}  // namespace

std::optional<std::string> SaveCommand::Ask(CommandContext& context) {
  return AskSavePath(context, SAVE_FILTERS);
}

CommandOutcome SaveCommand::Run(CommandContext& context, const std::string& path) {
  const std::string ext = UpperExtension(path);
  if (ext == "TVW") return SaveWorkspaceFile(context, path);
  if (ext == "TVS") return SaveSessionFile(context, path);
  if (ext == "WMF") return WriteMetafile(context, path);
  if (IsImagePath(path)) {
    const WriteResult written =
        context.Services().ExportImage(context.Plot(), path, ImageSize{}, context.GetRecipe().Text());
    context.Plot().Touch();  // the screen layout again
    if (!written.Ok()) return Failure(written.message);
    return Done("Plot written to " + path);
  }
  return SaveDataFile(context, path);  // under exactly the name chosen
}

std::optional<std::string> SaveWorkspaceCommand::Ask(CommandContext& context) {
  return AskSavePath(context, WORKSPACE_FILTER);
}

CommandOutcome SaveWorkspaceCommand::Run(CommandContext& context, const std::string& path) {
  return SaveWorkspaceFile(context, path);
}

std::optional<ExportCommand::Params> ExportCommand::Ask(CommandContext& context) {
  WindowServices& services = context.Services();
  std::optional<std::string> chosen = services.AskSaveFile(EXPORT_FILTERS);
  if (!chosen || chosen->empty()) return std::nullopt;
  if (UpperExtension(*chosen) == "WMF") return Params{*chosen, {}};
  // The size asked starts from the last one chosen, or the window's own.
  ImageSize initial = context.LastExportSize();
  if (initial.width == 0) {
    const Rect client = services.ClientRect();
    initial = {client.Width(), client.Height(), 96};
  }
  ExportDialog dialog(initial);
  if (services.RunDialog(dialog) != kDialogOk) return std::nullopt;
  if (!dialog.Error().empty()) {
    services.MessageBox(dialog.Error());
    return std::nullopt;
  }
  context.LastExportSize() = dialog.Size();
  return Params{*chosen, dialog.Size()};
}

CommandOutcome ExportCommand::Run(CommandContext& context, const Params& params) {
  if (UpperExtension(params.path) == "WMF") return WriteMetafile(context, params.path);
  const ImageSize& size = params.size;
  const WriteResult written =
      context.Services().ExportImage(context.Plot(), params.path, size, context.GetRecipe().Text());
  context.Plot().Touch();  // the screen layout again
  if (!written.Ok()) return Failure(written.message);
  return Done("Plot written to " + params.path + " (" + std::to_string(size.width) + " x " +
              std::to_string(size.height) + " pixels, " + std::to_string(size.dpi) + " dpi)");
}

CommandOutcome SaveOptionsCommand::Run(CommandContext& context, NoParams) {
  SaveOptions working = context.Data().GetSaveOptions();
  SaveOptionsDialog dialog(&working);
  if (context.Services().RunDialog(dialog) == kDialogOk) context.Data().GetSaveOptions() = working;
  return Done();
}

}  // namespace torven
