// Histograms with GSL.
#include "analysis/Histogram.h"

#include <gsl/gsl_histogram.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "data/Text.h"

namespace torven {

namespace {

// Splits at commas and trims each field. An empty field inside the text is kept, so "20,,5" gives
// "20", "" and "5", but a comma at the very end adds none, and an empty text gives no fields.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(text);
  while (std::getline(in, field, ',')) {
    fields.emplace_back(Trimmed(field));
  }
  return fields;
}

// The whole text must be consumed, so "5x" fails, and so do "inf" and "nan", which strtod itself
// accepts.
bool Number(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && std::isfinite(value);
}

}  // namespace

// Fields are written to the rule as they are read: after a false return it may be partly changed,
// and whatever the text leaves out keeps its former value.
bool ParseBinRule(const std::string& text, BinRule& rule) {
  const std::vector<std::string> fields = Fields(text);
  if (fields.empty() || fields.size() > 3) return false;
  double first;
  if (!Number(fields[0], first) || first <= 0) return false;
  // The spelling decides, not the value: "2" asks for two bins, "2.0" for bins 2 wide.
  if (fields[0].find_first_of(".eE") != std::string::npos) {
    rule.width = first;
  } else {
    if (first > 10000000) return false;
    rule.bins = static_cast<int>(first);
  }
  for (std::size_t i = 1; i < fields.size(); ++i) {
    if (fields[i].empty()) continue;
    double v;
    if (!Number(fields[i], v)) return false;
    (i == 1 ? rule.min : rule.max) = v;
  }
  return true;
}

AnalysisResult Bin(const Dataset& d, const BinRule& rule, const WorkControl& control) {
  if (d.GetDimension() != 2) return Failed(AnalysisCode::Complex);
  const float* p = d.GetPoints();
  const int n = d.GetPointCount();
  // The limits start crossed, so data without a finite y leaves lo > hi, which the test after the
  // loop catches unless the rule gives the range.
  double lo = INFINITY, hi = -INFINITY;
  int skipped = 0;
  const WorkControl ranging = control.Part(0, 0.4), counting = control.Part(0.4, 0.9);
  for (int i = 0; i < n; ++i) {
    if (!ranging.Going(i, n)) return Failed(AnalysisCode::Stopped);
    const double y = p[2 * i + 1];
    if (std::isnan(y)) {
      ++skipped;
      continue;
    }
    if (std::isfinite(y)) lo = std::min(lo, y), hi = std::max(hi, y);
  }
  if (rule.min) lo = *rule.min;
  if (rule.max) hi = *rule.max;
  if (!(lo <= hi))
    return Failed(d.GetPointCount() == skipped ? AnalysisCode::TooFewPoints
                                               : AnalysisCode::BadParameter);
  if (lo == hi) lo -= 0.5, hi += 0.5;  // one value: a bin around it
  double bins = rule.width > 0 ? std::ceil((hi - lo) / rule.width) : rule.bins;
  // The upper end moves out to a whole number of bins: 0 to 1 with width 0.3 gives 4 bins and ends
  // at 1.2.
  if (rule.width > 0) hi = lo + bins * rule.width;
  // Tested while still a double, before the conversion to a size; the negated form refuses NaN
  // too.
  if (!(bins >= 1 && bins <= 10000000)) return Failed(AnalysisCode::BadParameter);
  QuietGsl();
  gsl_histogram* h = gsl_histogram_alloc(static_cast<std::size_t>(bins));
  if (!h) return Failed(AnalysisCode::NoMemory);
  gsl_histogram_set_ranges_uniform(h, lo, hi);
  const std::size_t last = h->n - 1;
  for (int i = 0; i < n; ++i) {
    if (!counting.Going(i, n)) {
      gsl_histogram_free(h);
      return Failed(AnalysisCode::Stopped);
    }
    const double y = p[2 * i + 1];
    if (std::isnan(y)) continue;  // GSL would count it in the first bin
    if (y == hi)
      h->bin[last] += 1;  // the last bin is closed on the right
    else
      gsl_histogram_increment(h, y);  // outside [lo, hi): not counted
  }
  AnalysisResult r;
  r.skipped = skipped;
  r.made = NewPoints(static_cast<int>(h->n), 2, DerivedName("Bin", d));
  if (r.made) {
    float* q = r.made->GetPoints();
    for (std::size_t i = 0; i < h->n; ++i) {
      q[2 * i] = static_cast<float>((h->range[i] + h->range[i + 1]) / 2);
      q[2 * i + 1] = static_cast<float>(h->bin[i]);
    }
    r.made->ComputeExtrema();
  }
  gsl_histogram_free(h);
  if (!r.made) return Failed(AnalysisCode::NoMemory);
  return r;
}

}  // namespace torven
