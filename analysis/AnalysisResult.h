// What an operation on datasets comes to: a code, the dataset it made, and what it skipped.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/WorkControl.h"
#include "data/Dataset.h"

namespace torven {

enum class AnalysisCode {
  Ok,
  NoData,         // no active dataset (or no second one where one is needed)
  TooFewPoints,   // fewer points than the operation needs
  Complex,        // a complex dataset where the operation has no meaning for one
  NotComplex,     // a real dataset where a complex one is needed
  NotMonotonic,   // x must strictly increase or decrease
  UnevenSpacing,  // x must be evenly spaced
  MissingValues,  // the operation needs every value
  BadParameter,   // a parameter out of its range
  NoMemory,       // the result cannot be held
  NotConverged,   // an iterative fit did not converge
  SizesDiffer,    // two datasets of different point counts
  Stopped,        // the user stopped the operation: nothing was made or changed
};

struct AnalysisResult {
  AnalysisCode code = AnalysisCode::Ok;
  std::unique_ptr<Dataset> made;  // the new dataset, named, extrema computed (when one is made)
  int skipped = 0;                 // points left out because a value was missing (NaN)
  bool Ok() const { return code == AnalysisCode::Ok; }
};

inline AnalysisResult Failed(AnalysisCode code) {
  AnalysisResult r;
  r.code = code;
  return r;
}

// The message a user sees for a code, naming the operation ("Deriv: x must increase or
// decrease strictly").
std::string AnalysisMessage(const std::string& operation, AnalysisCode code);

// "Deriv of SINE": the name of what an operation made from a dataset, cut to the name's size.
std::string DerivedName(const std::string& operation, const Dataset& from);

// A new dataset of the kind (real 2 or complex 3 values per point) with n points, or null.
std::unique_ptr<Dataset> NewPoints(int n, int dimension, const std::string& name);

// GSL reports its errors by codes here, never by ending the program (its default handler
// aborts): called before any GSL routine.
void QuietGsl();

// Whether every value of point i is a number (not NaN).
bool PointComplete(const Dataset& d, int i);

// A real dataset's complete points' x and y, in order; the count of the others. A stop
// through control ends the reading early (the caller asks control whether it stopped).
int CompletePoints(const Dataset& d, std::vector<double>& x, std::vector<double>& y,
                   const WorkControl& control = {});

// A real dataset named name of the points (x[i], y[i]), extrema computed, with skipped noted.
AnalysisResult FromColumns(const std::string& name, const std::vector<double>& x,
                           const std::vector<double>& y, int skipped);

}  // namespace torven
