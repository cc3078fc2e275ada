// Reading the numeric 1-D and 2-D arrays of HDF5 files (the HDF5 library does the reading).
#include "io/Hdf5Import.h"

#include <hdf5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include "data/LargeAlloc.h"
#include "io/FileName.h"
#include "io/Hdf5Handle.h"
#include "io/LineReader.h"

namespace torven {

namespace {

// Rows and columns of a numeric dataset of rank 1 or 2; false for anything else.
bool NumericShape(hid_t dataset, long long& rows, long long& columns) {
  Hdf5Handle type(H5Dget_type(dataset), H5Tclose);
  if (!type.ok()) return false;
  const H5T_class_t kind = H5Tget_class(type.get());
  // Strings, compounds and other classes are left out here, so ReadColumn only meets types that
  // the library can convert to float.
  if (kind != H5T_INTEGER && kind != H5T_FLOAT) return false;
  Hdf5Handle space(H5Dget_space(dataset), H5Sclose);
  if (!space.ok()) return false;
  const int rank = H5Sget_simple_extent_ndims(space.get());
  // The rank is checked before the sizes are fetched, because the library writes one entry per
  // dimension and dims has room for two.
  if (rank != 1 && rank != 2) return false;
  hsize_t dims[2] = {0, 1};
  if (H5Sget_simple_extent_dims(space.get(), dims, nullptr) != rank) return false;
  rows = static_cast<long long>(dims[0]);
  columns = rank == 2 ? static_cast<long long>(dims[1]) : 1;
  return true;
}

// Called by H5Lvisit for each link, groups below the root included. It returns 0 even for an
// object it cannot use, since a negative value would end the visit and fail the whole listing.
herr_t VisitLink(hid_t group, const char* name, const H5L_info_t* info, void* data) {
  if (info->type != H5L_TYPE_HARD) return 0;  // soft and external links are not followed
  H5O_info_t object;
  if (H5Oget_info_by_name(group, name, &object, H5P_DEFAULT) < 0 || object.type != H5O_TYPE_DATASET)
    return 0;
  Hdf5Handle dataset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
  Hdf5Array array;
  if (dataset.ok() && NumericShape(dataset.get(), array.rows, array.columns)) {
    // H5Lvisit gives names relative to the file's root without a leading slash. With it added, the
    // path can be opened again later and matches what ParseArrayChoice looks for.
    array.path = std::string("/") + name;
    static_cast<std::vector<Hdf5Array>*>(data)->push_back(array);
  }
  return 0;
}

// Column c (from 0) of the array, rows values as floats; empty when it cannot be read.
std::vector<float> ReadColumn(hid_t dataset, const Hdf5Array& array, long long c) {
  // Every failure returns an empty vector, which the caller recognises by its size, as it asks
  // only for arrays of at least one row.
  std::vector<float> values;
  try {
    values.resize(static_cast<std::size_t>(array.rows));
  } catch (const std::bad_alloc&) {
    return {};
  }
  Hdf5Handle file(H5Dget_space(dataset), H5Sclose);
  if (!file.ok()) return {};
  const int rank = H5Sget_simple_extent_ndims(file.get());
  if (rank == 2) {
    // Column 2 of a 1000 × 5 array is the block starting at {0, 2} with count {1000, 1}.
    const hsize_t start[2] = {0, static_cast<hsize_t>(c)};
    const hsize_t count[2] = {static_cast<hsize_t>(array.rows), 1};
    if (H5Sselect_hyperslab(file.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
      return {};
  } else if (rank != 1 || c != 0) {
    return {};
  }
  // The values land side by side in memory; this space must hold as many elements as are selected
  // in the file, or H5Dread fails.
  const hsize_t memoryCount = static_cast<hsize_t>(array.rows);
  Hdf5Handle memory(H5Screate_simple(1, &memoryCount, nullptr), H5Sclose);
  // Integers and doubles are converted by the library; a value beyond float range becomes
  // what the library's conversion gives it.
  if (!memory.ok() ||
      H5Dread(dataset, H5T_NATIVE_FLOAT, memory.get(), file.get(), H5P_DEFAULT, values.data()) < 0)
    return {};
  return values;
}

}  // namespace

bool IsHdf5Name(const std::string& name) {
  const std::string ext = UpperExtension(name);
  return ext == "H5" || ext == "HDF5";
}

bool ListHdf5Arrays(const std::string& path, std::vector<Hdf5Array>& arrays, std::string* error) {
  QuietHdf5();
  arrays.clear();
  // Zero means another format and a negative result means that the test itself failed; both are
  // refused.
  if (H5Fis_hdf5(path.c_str()) <= 0) {
    if (error) *error = "it is no HDF5 file";
    return false;
  }
  Hdf5Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
  if (!file.ok()) {
    if (error) *error = "the HDF5 library cannot open it";
    return false;
  }
  if (H5Lvisit(file.get(), H5_INDEX_NAME, H5_ITER_INC, VisitLink, &arrays) < 0) {
    if (error) *error = "its contents cannot be listed";
    return false;
  }
  return true;
}

ImportResult ImportHdf5File(Workspace& workspace, const std::string& path,
                            const Hdf5Chooser& chooser, const std::string& datasetName,
                            const ImportControl& control) {
  ImportResult result;
  std::vector<Hdf5Array> arrays;
  // Tested first because errno then gives the system's own reason, which the HDF5 library would
  // not pass on so plainly.
  if (access(path.c_str(), R_OK) != 0) {
    result.code = ImportCode::CannotOpen;
    result.message = OpenFailureReason(path, errno);
    return result;
  }
  // The library opens what it is given on this thread: a pipe would hold it.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    result.code = ImportCode::CannotOpen;
    result.message = "an HDF5 file must be a regular file";
    return result;
  }
  if (!ListHdf5Arrays(path, arrays, &result.message)) {
    result.code = ImportCode::NoFirstLine;
    return result;
  }
  if (arrays.empty()) {
    result.code = ImportCode::NoFirstLine;
    result.message = "it holds no numeric array of one or two dimensions";
    return result;
  }
  Hdf5Choice choice;
  // A single array of one or two columns leaves nothing to ask: its columns become {0} or {0, 1}.
  if (arrays.size() == 1 && arrays[0].columns <= 2) {
    for (int c = 0; c < arrays[0].columns; ++c) choice.columns.push_back(c);
  } else {
    std::optional<Hdf5Choice> chosen = chooser ? chooser(arrays) : std::nullopt;
    // The chooser's answer is checked before its index is used on arrays.
    if (!chosen || chosen->array >= arrays.size() || chosen->columns.empty()) {
      result.message = "no array or columns were chosen";
      return result;
    }
    choice = *chosen;
  }
  const Hdf5Array& array = arrays[choice.array];
  std::vector<int>& columns = choice.columns;
  result.message = ColumnChoiceProblem(columns, array.columns, array.path);
  if (!result.message.empty()) return result;
  if (array.rows < 1) {
    result.code = ImportCode::NoFirstLine;
    result.message = array.path + " holds no values";
    return result;
  }
  // Each column read is a float per row, each dataset two.
  const std::size_t ys = columns.size() == 1 ? 1 : columns.size() - 1;
  // Rows are counted in an int further down, hence INT_MAX. The product is taken in double so that
  // huge sizes cannot wrap round and pass the test.
  if (array.rows > INT_MAX ||
      static_cast<double>(array.rows) * sizeof(float) * (columns.size() + 2 * ys) >
          static_cast<double>(MemoryThatCanBeHad())) {
    result.code = ImportCode::NoMemory;
    return result;
  }
  // This has to be settled before the -1 is erased. {-1, 3} becomes {3} with row numbers as x,
  // while {0, 3} keeps column 0 as x; afterwards columns[j] belongs to read[j].
  const bool rowNumberX = columns.size() == 1 || columns[0] < 0;
  if (columns[0] < 0) columns.erase(columns.begin());

  // The reading may take long: it runs as the caller runs long work (the choice is made).
  std::vector<std::unique_ptr<Dataset>> made;
  // Everything is captured by reference and result is read straight after the call, so runLong
  // must have finished this work when it returns.
  auto readArray = [&] {
    // In a thread-safe build of the library this setting belongs to each thread, and runLong may
    // use another one.
    QuietHdf5();
    Hdf5Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    // A failed file open passes -1 on, which the handle does not close. The dataset is declared
    // after the file and so is closed before it.
    Hdf5Handle dataset(file.ok() ? H5Dopen2(file.get(), array.path.c_str(), H5P_DEFAULT) : -1, H5Dclose);
    if (!dataset.ok()) {
      result.code = ImportCode::NoFirstLine;
      result.message = array.path + " cannot be read";
      return;
    }
    std::vector<std::vector<float>> read;
    for (int c : columns) {
      read.push_back(ReadColumn(dataset.get(), array, c));
      if (read.back().size() != static_cast<std::size_t>(array.rows)) {
        result.code = ImportCode::NoFirstLine;
        result.message = array.path + " cannot be read";
        return;
      }
    }
    const int rows = static_cast<int>(array.rows);
    const std::string base = (datasetName.empty() ? path : datasetName) + ": " + array.path;
    for (std::size_t j = rowNumberX ? 0 : 1; j < read.size(); ++j) {
      std::string name = base;
      // The column is named only when there are several y columns. For {0, 3, 5}, 3 - 1 = 2
      // datasets are made, named "column 4" and "column 6", counted from 1.
      if (read.size() - !rowNumberX > 1) name += " column " + std::to_string(columns[j] + 1);
      auto d = NewDataset<RealDataset>(rows, DatasetNameFor(name), array.path + "\n");
      if (!d) {
        result.code = ImportCode::NoMemory;
        return;
      }
      float* p = d->GetPoints();
      for (int i = 0; i < rows; ++i) {
        *p++ = rowNumberX ? static_cast<float>(i + 1) : read[0][i];
        *p++ = read[j][i];
        // p[-1] is the y value just stored; a NaN in x is not counted.
        result.missing += std::isnan(p[-1]);
      }
      d->ComputeExtrema();
      made.push_back(std::move(d));
    }
    result.rows = rows;
    // Set last, so the early returns above keep their failure codes.
    result.code = ImportCode::Ok;
  };
  if (control.runLong) control.runLong(readArray);
  else readArray();
  if (!result.Ok()) return result;
  for (auto& d : made) result.made.push_back(workspace.Add(std::move(d)));
  return result;
}

std::optional<Hdf5Choice> ParseArrayChoice(const std::string& answer,
                                           const std::vector<Hdf5Array>& arrays) {
  // "/path 1 3": the array by its path (which may be left out when there is only one),
  // then the columns as typed for a text file (none: all of a one- or two-column array).
  std::size_t start = answer.find_first_not_of(" \t");
  Hdf5Choice choice;
  std::string rest = answer;
  if (start != std::string::npos && answer[start] == '/') {
    const std::size_t end = answer.find_first_of(" \t,", start);
    // For "/run/a 1 3" the path is "/run/a" and " 1 3" is left for the columns. Without a
    // separator the path runs to the end of the answer.
    const std::string path = answer.substr(start, end == std::string::npos ? end : end - start);
    auto found = std::find_if(arrays.begin(), arrays.end(),
                              [&](const Hdf5Array& a) { return a.path == path; });
    if (found == arrays.end()) return std::nullopt;
    choice.array = static_cast<std::size_t>(found - arrays.begin());
    // A path that contains a space or comma is cut there, because those characters end it.
    rest = end == std::string::npos ? "" : answer.substr(end);
  } else if (arrays.size() != 1) {
    return std::nullopt;
  }
  choice.columns = ColumnsTyped(rest);
  // A wider array keeps its empty column list, which ImportHdf5File reports as no choice made.
  if (choice.columns.empty() && arrays[choice.array].columns <= 2)
    for (int c = 0; c < arrays[choice.array].columns; ++c) choice.columns.push_back(c);
  return choice;
}

}  // namespace torven
