// File New, File Open, Edit > Paste, and opening files of every kind.
#include "app/FileCommands.h"

#include "app/Recipe.h"
#include "app/RemoteData.h"
#include "app/Session.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "app/Dialog.h"
#include "app/ImportDialog.h"
#include "app/ViewCommands.h"
#include "data/Text.h"
#include "data/Workspace.h"
#include "io/DataImport.h"
#include "io/ErrorColumns.h"
#include "io/ExchangeBlock.h"
#include "io/FileName.h"
#include "io/Hdf5Import.h"
#include "io/WorkspaceFile.h"
#include "plot/PlotState.h"
#include "plot/RichText.h"

namespace torven {

namespace {

// The column question of a file of three or more columns. An answer may begin with "skip N":
// the data starts after N lines (for files whose description the rules take for data); the
// columns follow.
std::vector<int> ChooseColumns(CommandContext& context, int columnCount, int& askedSkip,
                               ColumnAnswer& chosen, bool& refused) {
  char prompt[80];
  std::snprintf(prompt, sizeof prompt, "File contains %2d columns\nSelect columns to load:",
                columnCount);
  std::optional<std::string> answer = AskInput(context.Services(), prompt);
  if (!answer) return {};
  context.NoteAnswer(*answer);
  std::string columns = *answer;
  const std::size_t start = columns.find_first_not_of(" \t");
  if (start != std::string::npos && Keyword(columns.substr(start, 4)) == "skip" &&
      start + 4 < columns.size() && (columns[start + 4] == ' ' || columns[start + 4] == '\t')) {
    const char* from = columns.data() + start + 4;
    while (*from == ' ' || *from == '\t') ++from;
    int skip = 0;
    const auto [end, ec] = std::from_chars(from, columns.data() + columns.size(), skip);
    if (ec == std::errc() && skip > 0) {
      askedSkip = skip;
      columns.erase(0, static_cast<std::size_t>(end - columns.data()));
    }
  }
  chosen = ColumnsWithRoles(columns);
  if (const std::string problem = ErrorRolesProblem(chosen); !problem.empty()) {
    context.Services().MessageBox(problem);
    refused = true;
    return {};
  }
  return chosen.columns;
}

// The array of an HDF5 file: in the import dialog, or asked as typed text.
std::optional<Hdf5Choice> ChooseArray(CommandContext& context, const std::string& file,
                                      const std::vector<Hdf5Array>& arrays) {
  WindowServices& services = context.Services();
  if (services.OffersImportDialog()) {
    ArrayImportDialog dialog(file, arrays);
    if (services.RunDialog(dialog) != kDialogOk) return std::nullopt;
    return dialog.Choice();
  }
  std::string prompt = "File holds " + std::to_string(arrays.size()) + " numeric array" +
                       (arrays.size() == 1 ? "" : "s") + ":\n";
  for (std::size_t i = 0; i < arrays.size() && i < 20; ++i)
    prompt += arrays[i].path + "  " + std::to_string(arrays[i].rows) + " x " +
              std::to_string(arrays[i].columns) + "\n";
  if (arrays.size() > 20) prompt += "...\n";
  prompt += "Select an array and columns to load:";
  std::optional<std::string> answer = AskInput(services, prompt);
  if (!answer) return std::nullopt;
  return ParseArrayChoice(*answer, arrays);
}

// Shows what reading a file came to (a box, or the status text) and plots what it made.
void ShowImport(CommandContext& context, const ImportResult& r, const std::string& name) {
  WindowServices& services = context.Services();
  // The long-standing box texts first, then which file and why.
  const std::string why = "\n" + name + (r.message.empty() ? "" : ": " + r.message);
  if (r.code == ImportCode::CannotOpen) {
    services.MessageBox("Cannot open input file." + why);
    return;
  }
  if (r.code == ImportCode::NoMemory) {
    services.MessageBox("Not enough memory to read " + name + "; nothing was kept.");
    return;
  }
  if (r.code == ImportCode::Cancelled) {
    services.SetPaneText(0, "Reading " + name + " was stopped; nothing was kept.");
    return;
  }
  if (!r.Ok() || r.made.empty()) {
    services.MessageBox("Cannot find first line of data in file." + why);
    return;
  }
  // Several datasets are named "FILE #2: column": the status names the file.
  std::string source = r.made.front()->GetName();
  if (r.made.size() > 1) source = source.substr(0, source.rfind(": "));
  std::string status = std::to_string(r.rows) + " points read from " + source;
  if (r.made.size() > 1) status += " into " + std::to_string(r.made.size()) + " datasets";
  if (r.missing > 0)
    status += "; " + std::to_string(r.missing) + (r.missing == 1 ? " value" : " values") +
              " missing";
  if (r.beyondFloat > 0)
    status += "; " + std::to_string(r.beyondFloat) +
              (r.beyondFloat == 1 ? " value" : " values") + " beyond the float range";
  if (r.negativeErrors > 0)
    status += "; " + std::to_string(r.negativeErrors) +
              (r.negativeErrors == 1 ? " negative error taken as its size" : " negative errors taken as their size");
  PlotState& plot = context.Plot();
  // The first dataset is plotted last, so that it is the active one.
  for (std::size_t i = r.made.size(); i-- > 0;) plot.AddPlot(r.made[i]);
  // Logarithmic axes stay for the next file (File New keeps them): never without a word.
  if (const std::string note = LogAxesNote(plot); !note.empty()) status += ". " + note;
  services.SetPaneText(0, status.substr(0, 319));
  // A names row titles the axes, unless titles were given; the names as written (time_s).
  if (plot.Titles().Empty() && (!r.xName.empty() || !r.yName.empty()))
    plot.SetTitles({"", LiteralText(r.xName), LiteralText(r.yName), ""});
  ResetView(context);
}

void OpenWorkspaceFile(CommandContext& context, const std::string& path) {
  WorkspaceFile image;
  std::vector<Dataset*> byRecord;
  const int code = LoadWorkspaceFile(context.Data(), path, image, &byRecord);
  if (code == WORKSPACE_FILE_NO_MEMORY) {
    context.Services().MessageBox("Not enough memory to open " + path + ".");
    return;
  }
  if (code != WORKSPACE_FILE_READ) {
    context.Services().MessageBox("TVW FILE CORRUPT");
    return;
  }
  // An entry names its record by number: names may repeat, within the file or in the
  // workspace already.
  for (const WorkspaceFile::PlotEntry& entry : image.m_plotEntries) {
    if (entry.dataset < 1 || entry.dataset > static_cast<int>(byRecord.size())) continue;
    if (Dataset* d = byRecord[entry.dataset - 1]) context.Plot().AddPlotWithSymbol(d, entry.symbol);
  }
  ResetView(context);
}

// A picture is no data: one that Torven made carries its recipe, which makes it again.
void OpenFigure(CommandContext& context, const std::string& name) {
  WindowServices& services = context.Services();
  // A picture from elsewhere may be large, or a pipe or a device under a picture's name: it is
  // searched beside the window (Esc stops), and so are the recipe's inputs hashed.
  std::optional<std::string> recipe;
  std::vector<std::string> changed;
  bool plain = false;
  std::string other;  // the first line of a recipe that is not plain
  const std::atomic<bool>* stop = context.Cancel().Flag();
  context.RunStoppable([&] {
    recipe = services.FigureRecipe(name, stop);
    plain = recipe && RecipeIsPlain(*recipe, other);
    if (plain) changed = ChangedInputs(*recipe, stop);
  });
  if (context.Cancel().Cancelled()) {
    services.SetPaneText(0, "Stopped.");
    return;
  }
  if (!recipe) {
    services.MessageBox(name + " is a picture without a Torven recipe: there is no data in it to read.");
    return;
  }
  // Run only when it does what a recipe records: a picture from elsewhere may carry a
  // script that writes files.
  if (!plain) {
    services.MessageBox("The recipe " + name + " carries does more than a recipe records (\"" +
                        other.substr(0, 80) + "\"): it is not run. torven --recipe " + name +
                        " prints it, to be read before it is run.");
    return;
  }
  // The question says all the recipe will do: what it opens, and which of its inputs changed.
  std::string question = name + " was made by Torven. Make its figure again from its recipe, in a new workspace?";
  if (const std::vector<std::string> opens = RecipeOpens(*recipe); !opens.empty()) {
    question += "\nIt opens:";
    for (const std::string& what : opens) question += "\n" + what;
  }
  if (!changed.empty()) {
    question += "\nChanged or missing since:";
    for (const std::string& file : changed) question += "\n" + file;
  }
  VerifyDialog verify(question);
  if (services.RunDialog(verify) != kDialogOk) return;
  // A figure is made again from nothing: its steps count datasets from 1 and must not touch
  // the open work, which is asked about first.
  if (!context.ScriptRunning() && services.AsksBeforeDiscarding() && !context.ConfirmDiscard()) return;
  context.ClearWorkspace();
  context.SessionPath().clear();
  if (context.RunRecipe(*recipe, name) == 0) context.GetRecipe().Replace(*recipe);
}

void OpenHdf5File(CommandContext& context, const std::string& name, const std::string& upper) {
  // The array is chosen here, on the window's thread; only the reading runs beside it.
  ImportControl control;
  control.runLong = [&context](const std::function<void()>& work) { context.RunStoppable(work); };
  const ImportResult r = ImportHdf5File(
      context.Data(), name,
      [&](const std::vector<Hdf5Array>& arrays) { return ChooseArray(context, name, arrays); },
      upper, control);
  // An HDF5 file has arrays, not lines: its refusals say so in their own words.
  if (r.code == ImportCode::NoFirstLine || r.code == ImportCode::NothingChosen) {
    context.Services().MessageBox("Nothing read from " + name +
                                  (r.message.empty() ? std::string(".") : ": " + r.message));
    return;
  }
  ShowImport(context, r, name);
}

}  // namespace

std::string ImportTextFile(CommandContext& context, const std::string& path, const std::string& shownName,
                    const std::string& datasetName) {
  WindowServices& services = context.Services();
  // Reading runs stoppable (Esc, SIGTERM): a pipe or a device may never end.
  ImportControl control;
  ColumnAnswer chosen;  // with the error columns' letters
  DataFilePreview preview;
  if (services.OffersImportDialog() && PreviewDataFile(path, 10, preview) &&
      preview.WorthShowing()) {
    ImportDialog dialog(shownName, preview);
    if (services.RunDialog(dialog) != kDialogOk) {
      services.SetPaneText(0, "Nothing read from " + shownName + ".");
      return "";
    }
    control.layout = dialog.Layout();
    control.columns = dialog.Columns();
    control.skipLines = dialog.SkipLines();
    chosen = dialog.Answer();
    context.NoteAnswer(dialog.ColumnsText());  // what the typed question takes in its place
  }
  // A typed answer may begin with "skip N": the lines before the data, said by the user.
  int askedSkip = 0;
  control.askedSkip = &askedSkip;
  std::atomic<double> progress{0};
  control.cancel = context.Cancel().Flag();
  control.progress = &progress;
  control.runLong = [&](const std::function<void()>& work) { context.RunStoppable(work, &progress); };
  control.datasetName = datasetName;
  control.digest = true;
  std::string file = path;  // the reader may add ".dat" to a name without one
  bool refused = false;  // the answer's error columns were refused: said already
  ImportResult r = ImportDataFile(
      context.Data(), file,
      [&](int n) { return ChooseColumns(context, n, askedSkip, chosen, refused); }, control);
  if (refused) return "";
  AttachErrorColumns(context.Data(), r, chosen);
  ShowImport(context, r, shownName == path ? file : shownName);
  return r.digest;
}

void OpenFile(CommandContext& context, const std::string& name, const std::string& namedAs) {
  if (name.empty()) return;
  Workspace& ws = context.Data();
  // What the file adds comes from it (a Forth file's datasets are the script's making).
  const int before = ws.GetCount();
  // The file is opened under the name as given (file names are case-sensitive here); the
  // extensions are tested on an upper-case copy, which also names the dataset.
  const std::string upper = UpperCase(namedAs.empty() ? name : namedAs);
  if (upper.ends_with(".TVS")) {
    OpenSessionFile(context, name);
    return;
  }
  if (IsImagePath(name)) {
    OpenFigure(context, name);
    return;
  }
  // What the user opens (not a script) is a step of the recipe.
  const bool byUser = !context.ScriptRunning();
  if (name.rfind(CLICKHOUSE_SCHEME, 0) == 0) {
    OpenDatabase(context, name);
    if (byUser && ws.GetCount() > before) context.NoteOpened(name);
    return;
  }
  std::string digest;  // of a text file, made while it is read
  if (upper.find(".TVW") != std::string::npos) {
    OpenWorkspaceFile(context, name);
  } else if (upper.find(".4TH") != std::string::npos) {
    context.RunForthFile(name);
    context.Services().NoteOpenedFile(name);
    if (byUser) context.NoteOpened(name);
    return;
  } else if (IsHdf5Name(name)) {
    OpenHdf5File(context, name, upper);
  } else {
    digest = ImportTextFile(context, name, name, upper);
  }
  for (int i = before; i < ws.GetCount(); ++i) ws.GetAt(i)->SetFile(name);
  if (ws.GetCount() > before) {
    context.Services().NoteOpenedFile(name);
    if (byUser) context.NoteOpened(name, digest);
  }
}

std::vector<std::string> SplitCommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  for (const std::string& argument : arguments) {
    // A name of an existing file stays whole, commas and all ("run,2024.dat"), and so does a
    // database's address (its condition may hold commas).
    const bool noPeriod = argument.find('.') == std::string::npos;
    if (!argument.empty() && (argument.rfind(CLICKHOUSE_SCHEME, 0) == 0 || access(argument.c_str(), F_OK) == 0 ||
                              (noPeriod && access((argument + ".dat").c_str(), F_OK) == 0))) {
      names.push_back(argument);
      continue;
    }
    std::size_t start = 0;
    for (;;) {
      std::size_t end = argument.find_first_of(",\t\n", start);
      std::string piece = argument.substr(start, end == std::string::npos ? end : end - start);
      if (!piece.empty()) names.push_back(piece);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return names;
}

CommandOutcome NewCommand::Run(CommandContext& context, NoParams) {
  if (context.Call().value == 0 && !context.ScriptRunning() &&
      context.Services().AsksBeforeDiscarding() && !context.ConfirmDiscard())
    return Cancelled();
  // Nothing to clear: no step (the undo history and the recipe would hold one that did nothing,
  // which an undo of an earlier step would then replay in the wrong place).
  if (context.Data().GetCount() == 0 && context.Plot().Titles().Empty() && context.SessionPath().empty())
    return Done("Workspace cleared.");
  context.ClearWorkspace();
  // A new workspace is no session yet: Save Session asks for a file again.
  context.SessionPath().clear();
  return Done("Workspace cleared.");
}

std::optional<std::string> OpenCommand::Ask(CommandContext& context) {
  return context.Services().AskOpenFile(OPEN_FILTERS);
}

std::optional<std::string> OpenCommand::FromPartner(CommandContext& context) {
  return context.Partner().Text(EXCHANGE_VALUES - 1);
}

CommandOutcome OpenCommand::Run(CommandContext& context, const std::string& name) {
  OpenFile(context, name);
  return Done();
}

CommandOutcome PasteCommand::Run(CommandContext& context, NoParams) {
  const std::optional<std::string> text = context.Services().ClipboardText();
  if (!text || Trimmed(*text).empty()) return Failure("The clipboard holds no text to read.");
  // Read as a data file is, with the same rules: the text goes to a private file first.
  std::string folder = std::filesystem::temp_directory_path().string();
  std::string path = folder + "/torven-paste-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return Failure("Cannot read the clipboard: no temporary file in " + folder + ".");
  const bool written = write(fd, text->data(), text->size()) == static_cast<ssize_t>(text->size());
  close(fd);
  if (written) ImportTextFile(context, path, "the clipboard", "Pasted");
  std::remove(path.c_str());
  if (!written) return Failure("Cannot read the clipboard: " + folder + " is full.");
  return Done();
}

}  // namespace torven
