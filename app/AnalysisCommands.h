// The Math and Data menus' operations on datasets: the window's side of analysis/. Each makes
// a new dataset, plots it and makes it active, except Sort, Swap x,y and Conjugate, which
// change the active dataset in place.
#pragma once

#include <string>
#include <vector>

#include "analysis/Histogram.h"
#include "analysis/Reorder.h"
#include "analysis/Smoothing.h"
#include "app/Command.h"

namespace torven {

TORVEN_PLAIN_COMMAND(DerivCommand);
TORVEN_PLAIN_COMMAND(AreaCommand);
TORVEN_PLAIN_COMMAND(SortCommand);
TORVEN_PLAIN_COMMAND(SwapCommand);
// Forward, inverse, magnitude and power spectrum by the command's id; x not evenly spaced is
// offered a resampling first.
TORVEN_PLAIN_COMMAND(FftCommand);
// Real, imaginary, magnitude, phase, conjugate, make complex, by the command's id.
TORVEN_PLAIN_COMMAND(ComplexCommand);
TORVEN_PLAIN_COMMAND(JoinCommand);

// Math > Bin: "bins[,min,max]" or a bin width with a point.
struct BinCommand : NeedsActiveDataset {
  using Params = BinRule;
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const BinRule& rule);
};

// Math > Smooth: "window[,order]" (an order: Savitzky-Golay; none: moving average).
struct SmoothCommand : NeedsActiveDataset {
  using Params = SmoothRule;
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const SmoothRule& rule);
};

// Data > Prune: "n" (every n-th point), "visible" or "missing".
struct PruneCommand : NeedsActiveDataset {
  using Params = PruneRule;
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, PruneRule rule);
};

// Math > Fit: the fitted curve as a new dataset, its report in a box and its header.
TORVEN_PLAIN_COMMAND(FitLinearCommand);
// "degree", 1 to 10.
struct FitPolynomialCommand : NeedsActiveDataset {
  using Params = int;
  static Question Ask(CommandContext& context);
  static Parsed<int> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, int degree);
};
// Exponential, power or Gaussian (by the command's id): "A,B[,C]" start values.
struct FitCurveCommand : NeedsActiveDataset {
  using Params = std::vector<double>;
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const std::vector<double>& start);
};
// One line, so that a partner's block and a batch answer carry it too: "Y=formula; start
// values; options" (start values 1 each when none are given; options visible, weighted,
// residuals, bands).
struct FitFormulaCommand : NeedsActiveDataset {
  struct Params {
    std::string formula;
    std::vector<std::string> names;  // the parameters A, B, … in their order
    std::vector<double> start;
    bool visible = false, weighted = false, residuals = false, bands = false;
  };
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const Params& params);
};

}  // namespace torven
