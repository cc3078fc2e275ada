// Writing a run of a dataset's points to a text data file with the workspace's save options.
#include "io/DataExport.h"

#include <algorithm>
#include <functional>
#include <vector>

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

// Writes points first … last − 1, each with its error bars as further columns when the
// dataset has them: x y, then dx (or dx below and above), then dy (or dy below and above), as
// the column answer "1 2 3x 4e" or "1 2 3l 4h" reads them back.
bool WriteRun(DataFile& file, const Dataset& dataset, int first, int last,
              const WorkControl& control) {
  const int d = dataset.GetDimension();
  const float* points = dataset.GetPoints();
  const ErrorBars& bars = dataset.Errors();
  const std::size_t n = static_cast<std::size_t>(dataset.GetPointCount());
  const bool x = bars.HasXFor(n), y = bars.HasYFor(n);
  if (d != 2 || (!x && !y))
    return file.WriteRows(points + static_cast<std::size_t>(first) * d, last - first, d, control,
                          dataset.XTime() ? &*dataset.XTime() : nullptr);
  const bool xBoth = x && bars.xLow != bars.xHigh, yBoth = y && bars.yLow != bars.yHigh;
  const int columns = 2 + (x ? 1 + xBoth : 0) + (y ? 1 + yBoth : 0);
  constexpr int kRows = 1 << 16;
  std::vector<float> rows;
  for (int start = first; start < last; start += kRows) {
    const int end = std::min(last, start + kRows);
    rows.clear();
    for (int i = start; i < end; ++i) {
      rows.insert(rows.end(), {points[2 * i], points[2 * i + 1]});
      if (x) rows.push_back(bars.xLow[i]);
      if (xBoth) rows.push_back(bars.xHigh[i]);
      if (y) rows.push_back(bars.yLow[i]);
      if (yBoth) rows.push_back(bars.yHigh[i]);
    }
    const double whole = std::max(1, last - first);
    if (!file.WriteRows(rows.data(), end - start, columns,
                        control.Part((start - first) / whole, (end - first) / whole),
                        dataset.XTime() ? &*dataset.XTime() : nullptr))
      return false;
  }
  return true;
}

}  // namespace

WriteResult WriteDataFile(const SaveOptions& options, const Dataset* dataset, int first,
                          int last, const std::string& path, const WorkControl& control) {
  if (!dataset) return {WriteCode::NothingToWrite, {}};
  if (first < 0) first = 0;
  if (last > dataset->GetPointCount() - 1) last = dataset->GetPointCount() - 1;
  return WriteFile(options, *dataset, path, [&](DataFile& file) {
    return WriteRun(file, *dataset, first, last + 1, control);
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
      if (!WriteRun(file, *dataset, i, j, control.Part(double(i) / n, double(j) / n)))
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
  WriteRun(file, dataset, 0, dataset.GetPointCount(), {});
  return file.TakeText();
}

}  // namespace torven
