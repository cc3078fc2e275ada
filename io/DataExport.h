// Writing a run of a dataset's points to a text data file with the workspace's save options.
#pragma once

#include <string>

#include "data/Dataset.h"
#include "data/SaveOptions.h"

namespace torven {

constexpr int WRITE_DONE = 1;
constexpr int WRITE_NO_DATASET = 0;
constexpr int WRITE_FAILED = -1;  // the file could not be written; the old one is untouched

// Writes points first … last (clamped to the dataset) of dataset to path: WRITE_DONE,
// WRITE_NO_DATASET or WRITE_FAILED with *error naming the file and the reason.
int WriteDataFile(const CSaveOptions& options, const CDataset* dataset, int first, int last,
                  const std::string& path, std::string* error = nullptr);

// Writes the points whose x lies in [a, b], in the dataset's order (for x that goes back
// and forth they need not be one run); the same results as WriteDataFile.
int WriteDataFileInRange(const CSaveOptions& options, const CDataset* dataset, float a, float b,
                         const std::string& path, std::string* error = nullptr);
// How many points have x in [a, b].
int CountPointsInRange(const CDataset& dataset, float a, float b);

// The text WriteDataFile writes for all points of dataset.
std::string FormatDataFile(const CSaveOptions& options, const CDataset& dataset);

}  // namespace torven
