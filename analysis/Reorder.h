// Operations that reorder, exchange, join or thin out points.
#pragma once

#include "analysis/AnalysisResult.h"

namespace torven {

// Sorts the points by x in place, keeping the order of equal x (points without x last). A
// stop through control leaves the points as they were.
AnalysisCode SortByX(Dataset& d, const WorkControl& control = {});

// Exchanges x and y of every point in place.
AnalysisCode SwapXY(Dataset& d);

// The points of a followed by those of b ("Join of A and B").
AnalysisResult Join(const Dataset& a, const Dataset& b);

// What Prune keeps.
struct PruneRule {
  enum Kind { EveryNth, Visible, Complete } kind = EveryNth;
  int n = 1;                  // EveryNth: points 0, n, 2n, …
  double xmin = 0, xmax = 0;  // Visible: points whose x lies in [xmin, xmax]
};

// Parses "n", "visible" or "missing" (any case); false when it is none of them.
bool ParsePruneRule(const std::string& text, PruneRule& rule);

// The points the rule keeps, as a new dataset "Prune of A".
AnalysisResult Prune(const Dataset& d, const PruneRule& rule);

}  // namespace torven
