// The texts of the analysis codes and the helpers every operation shares.
#include "analysis/AnalysisResult.h"

#include <gsl/gsl_errno.h>

#include <cmath>

#include "data/DatasetOperations.h"

namespace torven {

// Turns result codes into messages and gives the operations their common steps: read the complete
// points into doubles, then write computed columns back as a new dataset of floats. CompletePoints
// fills the columns and returns the skipped count, which FromColumns stores in the result beside
// the dataset. NewPoints returns null for a size that cannot be held, and FromColumns turns that
// into NoMemory. The code Ok gives an empty message, without even the operation's name.
std::string AnalysisMessage(const std::string& operation, AnalysisCode code) {
  const char* text = "";
  switch (code) {
    case AnalysisCode::Ok:
      return "";
    case AnalysisCode::NoData:
      text = "no active dataset (or no second one)";
      break;
    case AnalysisCode::TooFewPoints:
      text = "too few points";
      break;
    case AnalysisCode::Complex:
      text = "not defined for a complex dataset";
      break;
    case AnalysisCode::NotComplex:
      text = "needs a complex dataset";
      break;
    case AnalysisCode::NotMonotonic:
      text = "x must increase or decrease strictly";
      break;
    case AnalysisCode::UnevenSpacing:
      text = "x is not evenly spaced";
      break;
    case AnalysisCode::MissingValues:
      text = "missing values (Data > Prune > missing drops them)";
      break;
    case AnalysisCode::BadParameter:
      text = "a parameter out of its range";
      break;
    case AnalysisCode::NoMemory:
      text = "not enough memory for the result";
      break;
    case AnalysisCode::NotConverged:
      text = "the fit did not converge";
      break;
    case AnalysisCode::SizesDiffer:
      text = "the two datasets differ in their point counts";
      break;
    case AnalysisCode::Stopped:
      text = "stopped; nothing was changed";
      break;
  }
  return operation + ": " + text;
}

std::string DerivedName(const std::string& operation, const Dataset& from) {
  return std::string(CutText(operation + " of " + from.GetName(), DATASET_NAME_MAX));
}

std::unique_ptr<Dataset> NewPoints(int n, int dimension, const std::string& name) {
  if (!CanHoldPoints(n, dimension)) return nullptr;
  // Any dimension other than 3 yields a real dataset, so callers pass 2 or 3.
  return dimension == 3 ? NewDataset<ComplexDataset>(n, name, "") : NewDataset<RealDataset>(n, name, "");
}

void QuietGsl() {
  // The initializer of a function-local static runs once, even when threads race to the first
  // call; later calls do nothing. GSL's handler is global, so this holds for the whole program.
  static const bool quiet = [] {
    gsl_set_error_handler_off();
    return true;
  }();
  (void)quiet;
}

bool PointComplete(const Dataset& d, int i) {
  // The cast makes the product a size_t, so a large index times the dimension cannot overflow int.
  const float* p = d.GetPoints() + static_cast<std::size_t>(i) * d.GetDimension();
  for (int k = 0; k < d.GetDimension(); ++k)
    if (std::isnan(p[k])) return false;
  return true;
}

int CompletePoints(const Dataset& d, std::vector<double>& x, std::vector<double>& y,
                   const WorkControl& control) {
  int skipped = 0;
  const float* p = d.GetPoints();
  const int n = d.GetPointCount();
  // The vectors are appended to and not cleared, so callers pass empty ones.
  x.reserve(n);
  y.reserve(n);
  for (int i = 0; i < n; ++i) {
    // After a stop x and y are equally long but partial, and skipped covers just the points read.
    if (!control.Going(i, n)) break;
    if (!PointComplete(d, i)) {
      ++skipped;
      continue;
    }
    // The stride of 2 is fixed, so callers rule out complex datasets first. Points (1, 2), (2,
    // NaN), (3, 5) give x = {1, 3}, y = {2, 5} and a return of 1.
    x.push_back(p[2 * i]);
    y.push_back(p[2 * i + 1]);
  }
  return skipped;
}

AnalysisResult FromColumns(const std::string& name, const std::vector<double>& x,
                           const std::vector<double>& y, int skipped) {
  AnalysisResult r;
  r.skipped = skipped;
  r.made = NewPoints(static_cast<int>(x.size()), 2, name);
  if (!r.made) return Failed(AnalysisCode::NoMemory);
  float* p = r.made->GetPoints();
  // The loop runs over x's size, so y needs at least as many values.
  for (std::size_t i = 0; i < x.size(); ++i) {
    p[2 * i] = static_cast<float>(x[i]);
    p[2 * i + 1] = static_cast<float>(y[i]);
  }
  r.made->ComputeExtrema();
  return r;
}

}  // namespace torven
