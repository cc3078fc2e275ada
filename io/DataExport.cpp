// Writing a run of a dataset's points to a text data file with the workspace's save options.
#include "io/DataExport.h"

#include "io/DataFile.h"

int WriteDataFile(const CSaveOptions& options, const CDataset* dataset, int first, int last,
                  const std::string& path, std::string* error) {
  if (!dataset) return WRITE_NO_DATASET;
  if (first < 0) first = 0;
  if (last > dataset->GetPointCount() - 1) last = dataset->GetPointCount() - 1;
  CDataFile file;
  if (file.OpenWrite(path)) {
    file.SetSaveOptions(options);
    file.WriteHeader(dataset->GetHeader());
    const int d = dataset->GetDimension();
    file.WriteRows(dataset->GetPoints() + static_cast<std::size_t>(first) * d, last - first + 1,
                   d);
  }
  if (file.Close()) return WRITE_DONE;
  if (error) *error = file.GetError();
  return WRITE_FAILED;
}

std::string FormatDataFile(const CSaveOptions& options, const CDataset& dataset) {
  CDataFile file;
  file.OpenWriteMemory();
  file.SetSaveOptions(options);
  file.WriteHeader(dataset.GetHeader());
  file.WriteRows(dataset.GetPoints(), dataset.GetPointCount(), dataset.GetDimension());
  return file.TakeText();
}
