// File New, File Open, Edit > Paste, and opening the files a command, the command line or a
// script names: text data (through the import dialog or the column question), HDF5 arrays,
// workspace files, Forth files.
#pragma once

#include <string>
#include <vector>

#include "app/Command.h"

namespace torven {

// The filter list of the open-file dialog: label, then patterns (names are case-sensitive
// here, so both cases are listed); "All files" takes names without a period too.
constexpr const char* OPEN_FILTERS =
    "Data files|*.dat *.csv *.tsv *.txt *.DAT *.CSV *.TSV *.TXT|"
    "Sessions|*.tvs *.TVS|Workspace files|*.tvw *.TVW|Forth files|*.4th *.4TH|"
    "HDF5 files|*.h5 *.hdf5 *.H5 *.HDF5|All files|*|";

// Opens a file by its name as given (names are case-sensitive; the extension decides what it
// is): a Forth file runs, the others add datasets, which remember the file.
// namedAs (when given) names the datasets in place of name.
void OpenFile(CommandContext& context, const std::string& name, const std::string& namedAs = "");
// Reads a text data file as File Open does; messages name it shownName, the datasets are
// named after datasetName. The file's SHA-256, made while it is read ("" for none).
std::string ImportTextFile(CommandContext& context, const std::string& path, const std::string& shownName,
                    const std::string& datasetName);

// The names in command-line arguments: each argument is one name, split further only at
// commas, tabs and line feeds; empty pieces are dropped.
std::vector<std::string> SplitCommandLine(const std::vector<std::string>& arguments);

// File New: from the menu or a key (no partner value, no script running) it asks first when
// datasets were never saved and the window asks before discarding.
TORVEN_PLAIN_COMMAND(NewCommand);

// File Open: the file chosen in the dialog, or the partner's name from the block.
struct OpenCommand {
  using Params = std::string;
  static std::optional<Params> Ask(CommandContext& context);
  static std::optional<Params> FromPartner(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, const std::string& name);
};

// Edit > Paste: numbers on the clipboard as text, read as a data file is.
TORVEN_PLAIN_COMMAND(PasteCommand);

}  // namespace torven
