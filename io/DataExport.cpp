// Writing a run of a dataset's points to a text data file with the workspace's save options.
#include "io/DataExport.h"

#include <functional>

#include "io/DataFile.h"

namespace torven {

namespace {

bool InRange(const float* point, float a, float b) { return point[0] >= a && point[0] <= b; }

// The header, then what rows writes, into path; rows returns false when it was stopped.
WriteResult WriteFile(const SaveOptions& options, const Dataset& dataset,
                      const std::string& path, const std::function<bool(DataFile&)>& rows) {
  DataFile file;
  if (file.OpenWrite(path)) {
    file.SetSaveOptions(options);
    file.WriteHeader(dataset.GetHeader());
    if (!rows(file)) {
      file.Abandon();
      return {WriteCode::Stopped, {}};
    }
  }
  if (file.Close()) return {};
  return WriteFailure(file.GetError());
}

}  // namespace

WriteResult WriteDataFile(const SaveOptions& options, const Dataset* dataset, int first,
                          int last, const std::string& path, const WorkControl& control) {
  if (!dataset) return {WriteCode::NothingToWrite, {}};
  if (first < 0) first = 0;
  if (last > dataset->GetPointCount() - 1) last = dataset->GetPointCount() - 1;
  return WriteFile(options, *dataset, path, [&](DataFile& file) {
    const int d = dataset->GetDimension();
    return file.WriteRows(dataset->GetPoints() + static_cast<std::size_t>(first) * d,
                          last - first + 1, d, control);
  });
}

int CountPointsInRange(const Dataset& dataset, float a, float b) {
  const int d = dataset.GetDimension();
  int count = 0;
  for (int i = 0; i < dataset.GetPointCount(); ++i)
    count += InRange(dataset.GetPoints() + static_cast<std::size_t>(i) * d, a, b);
  return count;
}

WriteResult WriteDataFileInRange(const SaveOptions& options, const Dataset* dataset, float a,
                                 float b, const std::string& path,
                                 const WorkControl& control) {
  if (!dataset) return {WriteCode::NothingToWrite, {}};
  return WriteFile(options, *dataset, path, [&](DataFile& file) {
    const int d = dataset->GetDimension(), n = dataset->GetPointCount();
    const float* points = dataset->GetPoints();
    // Run by run of consecutive points inside; a run reports its share of the whole.
    for (int i = 0; i < n;) {
      if (!InRange(points + static_cast<std::size_t>(i) * d, a, b)) {
        ++i;
        continue;
      }
      int j = i + 1;
      while (j < n && InRange(points + static_cast<std::size_t>(j) * d, a, b)) ++j;
      if (!file.WriteRows(points + static_cast<std::size_t>(i) * d, j - i, d,
                          control.Part(double(i) / n, double(j) / n)))
        return false;
      i = j;
    }
    return true;
  });
}

std::string FormatDataFile(const SaveOptions& options, const Dataset& dataset) {
  DataFile file;
  file.OpenWriteMemory();
  file.SetSaveOptions(options);
  file.WriteHeader(dataset.GetHeader());
  file.WriteRows(dataset.GetPoints(), dataset.GetPointCount(), dataset.GetDimension());
  return file.TakeText();
}

}  // namespace torven
