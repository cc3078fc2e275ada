// Reading the numeric 1-D and 2-D arrays of HDF5 files (the HDF5 library does the reading).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/Workspace.h"
#include "io/DataImport.h"

namespace torven {

// A numeric dataset of the file: rows × columns (a 1-D array has one column).
struct Hdf5Array {
  std::string path;  // "/group/name"
  long long rows = 0;
  long long columns = 1;
};

struct Hdf5Choice {
  std::size_t array = 0;     // index into the arrays listed
  std::vector<int> columns;  // as a column chooser gives them (-1 first: the row number)
};
// Asked when the file holds more than one array, or one of three or more columns.
using Hdf5Chooser = std::function<std::optional<Hdf5Choice>(const std::vector<Hdf5Array>&)>;

// An answer to the array question ("/path 1 3": the array by its path, which may be left out
// when there is only one, then the columns as ColumnsTyped reads them; none for all of a one-
// or two-column array); none when it names no array.
std::optional<Hdf5Choice> ParseArrayChoice(const std::string& answer,
                                           const std::vector<Hdf5Array>& arrays);

// Whether the name is an HDF5 file's by its extension (.h5, .hdf5, any case).
bool IsHdf5Name(const std::string& name);

// The file's numeric arrays of one or two dimensions, in name order; false with *error set
// when the file cannot be read as HDF5.
bool ListHdf5Arrays(const std::string& path, std::vector<Hdf5Array>& arrays, std::string* error);

// Reads the chosen columns of the chosen array into new datasets as the text reader does
// (x and one or more y; one dataset per y column). The datasets are named after
// datasetName (the file's name when empty) and the array.
// The reading runs through control.runLong; the chooser is asked before, in the caller.
ImportResult ImportHdf5File(Workspace& workspace, const std::string& path,
                            const Hdf5Chooser& chooser, const std::string& datasetName = {},
                            const ImportControl& control = {});

}  // namespace torven
