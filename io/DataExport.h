// Writing a run of a dataset's points to a text data file with the workspace's save options.
#pragma once

#include <string>

#include "data/Dataset.h"
#include "data/SaveOptions.h"
#include "data/WorkControl.h"
#include "io/WriteResult.h"

namespace torven {

// Writes points first … last (clamped to the dataset) of dataset to path; without a dataset
// there is nothing to write. control reports the progress; a stop through it leaves path as
// it was (WriteCode::Stopped).
WriteResult WriteDataFile(const SaveOptions& options, const Dataset* dataset, int first,
                          int last, const std::string& path, const WorkControl& control = {});

// Writes the points whose x lies in [a, b], in the dataset's order (for x that goes back
// and forth they need not be one run); the same results as WriteDataFile.
WriteResult WriteDataFileInRange(const SaveOptions& options, const Dataset* dataset, float a,
                                 float b, const std::string& path,
                                 const WorkControl& control = {});
// How many points have x in [a, b].
int CountPointsInRange(const Dataset& dataset, float a, float b);

// The text WriteDataFile writes for all points of dataset.
std::string FormatDataFile(const SaveOptions& options, const Dataset& dataset);

}  // namespace torven
