// The Math and Data menus' operations on datasets: the window's side of analysis/.
#include "app/AnalysisCommands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "analysis/Calculus.h"
#include "analysis/ComplexParts.h"
#include "analysis/Fit.h"
#include "analysis/Spectrum.h"
#include "app/CommandTable.h"
#include "app/Dialog.h"
#include "data/Text.h"
#include "data/Workspace.h"
#include "expr/Expression.h"
#include "expr/FormulaModel.h"
#include "io/ParseLine.h"
#include "plot/PlotState.h"

namespace torven {

namespace {

// Numbers separated by commas or blanks, in double precision; one that does not read is NaN.
std::vector<double> ParseValues(std::string_view text) {
  // An empty field still counts, as NaN, so later values keep their places: "1,,2" gives 1, NaN,
  // 2, while "1," gives just 1.
  std::vector<double> values;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) break;
    const std::size_t end = std::min(text.find_first_of(", \t", i), text.size());
    double v = NAN;
    // from_chars ignores the locale, so the decimal sign is a point everywhere. It takes no
    // leading plus, so "+1" becomes NaN, as does "1x", which is not read to its end.
    const auto [stop, ec] = std::from_chars(text.data() + i, text.data() + end, v);
    values.push_back(ec == std::errc() && stop == text.data() + end ? v : NAN);
    i = end;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // One comma at most is taken after a value: "1 , 2" is two values, while a second comma begins
    // an empty field.
    if (i < text.size() && text[i] == ',') ++i;
  }
  return values;
}

// An operation's work on the active dataset, beside the window: its result, or nothing when
// there is no active dataset or the work ran out of memory (which is said).
template <class Result, class Work>
std::optional<Result> WorkOnActive(CommandContext& context, const std::string& operation,
                                   Work work) {
  // An empty return means that there is nothing to show. A failure of the analysis itself is no
  // such case: it comes back inside the result as its code, for the caller to report.
  const Dataset* d = context.Plot().ActiveDataset();
  if (!d) return std::nullopt;
  Result r;
  if (!RunOperation(context, operation,
                    [&](const WorkControl& control) { r = work(*d, control); }))
    return std::nullopt;
  return r;
}

// Sort, Swap x,y, Conjugate: an operation on the active dataset in place, run as any
// operation's work.
CommandOutcome RunInPlace(CommandContext& context, const std::string& operation,
                          const std::function<AnalysisCode(Dataset&, const WorkControl&)>& change,
                          const std::string& done, bool resetView) {
  // The change works on the dataset itself, with no copy to go back to, so a change that can be
  // stopped must leave the points whole when it is.
  Dataset* d = context.Plot().ActiveDataset();
  if (!d) return Cancelled();
  AnalysisCode code = AnalysisCode::Ok;
  if (!RunOperation(context, operation,
                    [&](const WorkControl& control) { code = change(*d, control); }))
    return Cancelled();
  // A refused or stopped change returns before the view is touched.
  if (code != AnalysisCode::Ok) return FailureOf(operation, code);
  // The reset is for changes that give the axes other quantities, as swapping x and y does.
  if (resetView)
    ResetView(context);
  else
    context.Plot().FitHome();
  return Done(d->GetName() + done);
}

// What a fit made: the bands and the residuals, when asked for, go in before the curve, which
// stays the active dataset; the report is shown and kept for Edit > Copy > Fit report.
CommandOutcome ShowFit(CommandContext& context, FitReport report) {
  AnalysisResult made;
  made.code = report.code;
  made.skipped = report.skipped;
  made.made = std::move(report.curve);
  const std::string text = report.Text();
  // The loop goes over pointers to the report's owning pointers, so that each dataset can be moved
  // out in turn.
  for (auto* extra : {&report.upperBand, &report.lowerBand, &report.residuals}) {
    // Extras that were not asked for are null, and after a failed fit none are added.
    if (!*extra || !made.Ok()) continue;
    const bool band = extra != &report.residuals;
    // Ownership passes to the workspace here; the plain pointer that comes back serves only to
    // plot the dataset. When it is null, this extra is passed over and the rest of the fit still
    // shown.
    Dataset* added = context.Data().Add(std::move(*extra));
    if (!added) continue;
    context.Plot().AddPlot(added);
    // The band's edges are drawn dotted, apart from the data and the curve.
    if (DatasetPlot* item = band ? context.Plot().List().FindByDataset(added) : nullptr)
      item->m_penStyle = PenStyle::Dot;
  }
  // Points left out for their σ are no missing values: said apart.
  const std::string sigmaNote =
      report.badSigma == 0 ? ""
                           : "; " + std::to_string(report.badSigma) + (report.badSigma == 1 ? " point" : " points") +
                                 " with \u03c3 \u2264 0 left out";
  CommandOutcome outcome = ShowMade(context, "Fit", std::move(made), -1, sigmaNote);
  // The kept report is replaced only on success, so a failed fit leaves the previous one available
  // for copying.
  if (outcome.code == CommandCode::Ok) {
    context.FitReport() = text;
    // The outcome is reported here, ahead of the report's text, which is why the command itself
    // returns a Done without a message.
    Report(context.Services(), outcome);
    context.Services().ShowReport(text);
    return Done();
  }
  return outcome;
}

}  // namespace

CommandOutcome DerivCommand::Run(CommandContext& context, NoParams) {
  // Derivative already has the signature that WorkOnActive calls, so it is passed without a
  // wrapper. An empty optional turns into a cancelled command; failures such as too few points
  // travel on to ShowMade in the result.
  std::optional<AnalysisResult> r = WorkOnActive<AnalysisResult>(context, "Deriv", Derivative);
  return r ? ShowMade(context, "Deriv", std::move(*r)) : Cancelled();
}

CommandOutcome AreaCommand::Run(CommandContext& context, NoParams) {
  const Dataset* d = context.Plot().ActiveDataset();
  if (!d) return Cancelled();
  // The view is read before the work starts, so the total refers to the range that was visible
  // when the command was given.
  const auto view = context.Plot().CurrentWindow();
  double total = 0;
  AnalysisResult r;
  if (!RunOperation(context, "Area", [&](const WorkControl& control) {
        r = CumulativeArea(*d, control);
        // The result is the running integral over the whole dataset; the total covers only the x
        // range in view. It is computed for real data only and stays 0 for complex data.
        if (r.Ok() && d->GetDimension() == 2) total = AreaBetween(*d, view[0], view[1]);
      }))
    return Cancelled();
  char text[64];
  std::snprintf(text, sizeof text, "; the area over the view %.6g", total);
  return ShowMade(context, "Area", std::move(r), -1, text);
}

Question BinCommand::Ask(CommandContext&) {
  return {"Bins (or a bin width with a point), then min and max:", "10"};
}

Parsed<BinRule> BinCommand::Parse(std::string_view text) {
  // Each parse starts from a fresh rule, so the defaults hold for what the text omits, and a
  // half-filled rule is dropped on an error.
  BinRule rule;
  if (!ParseBinRule(std::string(text), rule))
    return Parsed<BinRule>::Error("Bin takes bins[,min,max]: e.g. 20, 20,0,1 or a width 0.5");
  return rule;
}

CommandOutcome BinCommand::Run(CommandContext& context, const BinRule& rule) {
  std::optional<AnalysisResult> r = WorkOnActive<AnalysisResult>(
      context, "Bin", [&](const Dataset& d, const WorkControl& control) { return Bin(d, rule, control); });
  // The counts are passed on with the stick symbol, unlike the other results here, which name
  // none.
  return r ? ShowMade(context, "Bin", std::move(*r), SYMBOL_STICK) : Cancelled();
}

CommandOutcome SortCommand::Run(CommandContext& context, NoParams) {
  // Sorting leaves the set of points and their ranges as they were, so the view need not be reset.
  return RunInPlace(context, "Sort", SortByX, " sorted by x", false);
}

CommandOutcome SwapCommand::Run(CommandContext& context, NoParams) {
  // SwapXY has no use for progress or stopping, so the lambda only fits it to the signature that
  // RunInPlace expects. Afterwards the view is reset, because the old limits belonged to the other
  // axis.
  return RunInPlace(
      context, "Swap x,y", [](Dataset& d, const WorkControl&) { return SwapXY(d); },
      ": x and y swapped", true);
}

Question SmoothCommand::Ask(CommandContext&) {
  return {"Window (odd), and an order for Savitzky-Golay (none: moving average):", "5"};
}

Parsed<SmoothRule> SmoothCommand::Parse(std::string_view text) {
  // The default order of -1 stays when the text gives a window alone, which selects the moving
  // average: "7" averages seven points, "7,2" fits parabolas.
  SmoothRule rule;
  if (!ParseSmoothRule(std::string(text), rule))
    return Parsed<SmoothRule>::Error(
        "Smooth takes window[,order]: an odd window, an order below it (e.g. 7,2)");
  return rule;
}

CommandOutcome SmoothCommand::Run(CommandContext& context, const SmoothRule& rule) {
  std::optional<AnalysisResult> r = WorkOnActive<AnalysisResult>(
      context, "Smooth",
      [&](const Dataset& d, const WorkControl& control) { return Smooth(d, rule, control); });
  return r ? ShowMade(context, "Smooth", std::move(*r)) : Cancelled();
}

CommandOutcome FftCommand::Run(CommandContext& context, NoParams) {
  const Dataset* d = context.Plot().ActiveDataset();
  if (!d) return Cancelled();
  // One command serves four menu entries, and the id of the call tells them apart, both for the
  // name in messages and for the transform below.
  const int id = context.Call().id;
  const char* operation = id == ID_FFT_FORWARD   ? "FFT"
                          : id == ID_FFT_INVERSE ? "Inverse FFT"
                          : id == ID_FFT_POWER   ? "Power spectrum"
                                                 : "Magnitude spectrum";
  // Kept as one function because it may run twice: on the dataset as it is, then on a resampled
  // copy.
  auto transform = [id](const Dataset& from, const WorkControl& control) {
    switch (id) {
      case ID_FFT_FORWARD:
        return ForwardFft(from, control);
      case ID_FFT_INVERSE:
        return InverseFft(from, control);
      // Power and magnitude share this branch and differ only in the flag; any further id would
      // give the magnitude.
      default:
        return AmplitudeSpectrum(from, id == ID_FFT_POWER, control);
    }
  };
  AnalysisResult r;
  if (!RunOperation(context, operation,
                    [&](const WorkControl& control) { r = transform(*d, control); }))
    return Cancelled();
  // Only uneven spacing leads to the question. Other failures, such as missing values, go straight
  // to ShowMade with their code.
  if (r.code == AnalysisCode::UnevenSpacing) {
    // Offered, not done behind the user's back: resampling changes the data.
    VerifyDialog question(std::string(operation) +
                          ": x is not evenly spaced. Resample it evenly by linear "
                          "interpolation first?");
    // When the user declines, the command ends with the message for uneven spacing, and nothing
    // has been changed.
    if (context.Services().RunDialog(question) != kDialogOk)
      return Failure(AnalysisMessage(operation, r.code));
    if (!RunOperation(context, operation, [&](const WorkControl& control) {
          // The resampled points live only inside this work: the active dataset stays as it is,
          // and only the transform is shown. Resampling needs strictly rising x; when it fails,
          // its own result replaces r, so the user reads that reason and not the first one.
          AnalysisResult resampled = ResampleEvenly(*d, control.Part(0, 0.3));
          r = resampled.Ok() ? transform(*resampled.made, control.Part(0.3, 1))
                             : std::move(resampled);
        }))
      return Cancelled();
  }
  return ShowMade(context, operation, std::move(r));
}

CommandOutcome ComplexCommand::Run(CommandContext& context, NoParams) {
  Dataset* d = context.Plot().ActiveDataset();
  if (!d) return Cancelled();
  const int id = context.Call().id;
  // Conjugating changes the dataset in place and making a complex one needs a second dataset, so
  // both return from the switch; the remaining ids each take one part of the active dataset.
  switch (id) {
    case ID_COMPLEX_CONJUGATE:
      return RunInPlace(
          context, "Conjugate", [](Dataset& d, const WorkControl&) { return Conjugate(d); },
          " conjugated", false);
    case ID_COMPLEX_MAKE: {
      const Dataset* im = context.Plot().SecondDataset();
      // A dataset is not paired with itself: without a different second one the result is a NoData
      // failure.
      return ShowMade(context, "Make complex",
                      im && im != d ? MakeComplex(*d, *im) : Failed(AnalysisCode::NoData));
    }
  }
  // The last case catches what is left, so an id added to this command without a test here would
  // give the phase.
  const ComplexPart part = id == ID_COMPLEX_REAL        ? ComplexPart::Real
                           : id == ID_COMPLEX_IMAG      ? ComplexPart::Imaginary
                           : id == ID_COMPLEX_MAGNITUDE ? ComplexPart::Magnitude
                                                        : ComplexPart::Phase;
  return ShowMade(context, "Complex", TakePart(*d, part));
}

CommandOutcome JoinCommand::Run(CommandContext& context, NoParams) {
  const Dataset* a = context.Plot().ActiveDataset();
  const Dataset* b = context.Plot().SecondDataset();
  if (!a) return Cancelled();
  // The active dataset's points come first. A missing second dataset, or the same one again, is
  // reported as NoData and not joined.
  return ShowMade(context, "Join", b && b != a ? Join(*a, *b) : Failed(AnalysisCode::NoData));
}

Question PruneCommand::Ask(CommandContext&) {
  return {"Keep every n-th point (n), the visible part (visible) or drop missing values (missing):",
          "2"};
}

Parsed<PruneRule> PruneCommand::Parse(std::string_view text) {
  PruneRule rule;
  // "visible" is accepted here without its limits, because the view is known only when the command
  // runs.
  if (!ParsePruneRule(std::string(text), rule))
    return Parsed<PruneRule>::Error("Prune takes n (every n-th point), visible or missing");
  return rule;
}

CommandOutcome PruneCommand::Run(CommandContext& context, PruneRule rule) {
  const Dataset* d = context.Plot().ActiveDataset();
  if (!d) return Cancelled();
  const auto view = context.Plot().CurrentWindow();
  // The rule is taken by value so that the view's x range can be filled in here. It is set for
  // every kind, but Prune reads it only for Visible.
  rule.xmin = view[0], rule.xmax = view[1];
  return ShowMade(context, "Prune", Prune(*d, rule), -1,
                  " kept of " + std::to_string(d->GetPointCount()));
}

CommandOutcome FitLinearCommand::Run(CommandContext& context, NoParams) {
  // A straight line is the polynomial of degree 1, so both commands share one path and one form of
  // report.
  return FitPolynomialCommand::Run(context, 1);
}

Question FitPolynomialCommand::Ask(CommandContext&) { return {"Degree (1 to 10):", "2"}; }

Parsed<int> FitPolynomialCommand::Parse(std::string_view text) {
  int degree = 0;
  char extra;
  // The extra character detects trailing text: "2" reads one item and passes, "2x" and "2.5" read
  // two and are refused. Blanks after the number do no harm.
  if (std::sscanf(std::string(text).c_str(), " %d %c", &degree, &extra) != 1 || degree < 1 ||
      degree > FIT_DEGREE_MAX)
    return Parsed<int>::Error("Polynomial fit takes a degree from 1 to 10");
  return degree;
}

CommandOutcome FitPolynomialCommand::Run(CommandContext& context, int degree) {
  // The degree was checked by Parse, or fixed at 1 by the linear fit. A fit that fails still
  // returns a report, whose code ShowFit passes on; only a missing dataset or a lack of memory
  // cancels.
  std::optional<FitReport> report = WorkOnActive<FitReport>(
      context, "Fit",
      [&](const Dataset& d, const WorkControl& control) { return FitPolynomial(d, degree, control); });
  return report ? ShowFit(context, std::move(*report)) : Cancelled();
}

namespace {
// Ask and Run both choose the model through this function, so the start values offered always
// belong to the model that is fitted. An id other than the first two means the Gaussian.
FitModel CurveModel(int id) {
  return id == ID_FIT_EXPONENTIAL ? FitModel::Exponential
         : id == ID_FIT_POWER     ? FitModel::Power
                                  : FitModel::Gaussian;
}
}  // namespace

Question FitCurveCommand::Ask(CommandContext& context) {
  const FitModel model = CurveModel(context.Call().id);
  std::string initial;
  if (const Dataset* d = context.Plot().ActiveDataset()) {
    // The guesses from the data are offered as an editable answer such as "1.5,-0.2", with six
    // significant digits. Without an active dataset the field stays empty.
    for (double v : StartValues(*d, model)) {
      char value[32];
      std::snprintf(value, sizeof value, "%s%.6g", initial.empty() ? "" : ",", v);
      initial += value;
    }
  }
  return {model == FitModel::Gaussian ? "Start values A,B,C:" : "Start values A,B:", initial};
}

Parsed<std::vector<double>> FitCurveCommand::Parse(std::string_view text) {
  float values[PARSE_MAX_VALUES];
  bool filled[PARSE_MAX_VALUES];
  const int n = ParseLine(std::string(text), values, filled);
  std::vector<double> start;
  // A place left unfilled becomes NaN, so the values after it keep their positions. An empty list
  // is passed on as it is, and FitCurve then finds its own start values. The numbers come through
  // ParseLine as floats, which is enough for a starting point.
  for (int i = 0; i < n; ++i) start.push_back(filled[i] ? values[i] : NAN);
  return start;
}

CommandOutcome FitCurveCommand::Run(CommandContext& context, const std::vector<double>& start) {
  const FitModel model = CurveModel(context.Call().id);
  std::optional<FitReport> report = WorkOnActive<FitReport>(
      context, "Fit",
      [&](const Dataset& d, const WorkControl& control) { return FitCurve(d, model, start, control); });
  return report ? ShowFit(context, std::move(*report)) : Cancelled();
}

Question FitFormulaCommand::Ask(CommandContext&) {
  return {"Formula in X with parameters A, B, …; then start values in their order (A, B, C for "
          "Y=A*exp(-B*X)+C; 1 each when none are given); then, after another ;, any of: visible (the "
          "points in view only), weighted (σ from the second dataset's y), residuals, bands (the 95 % "
          "confidence band):",
          "Y=A*exp(-B*X)+C; 1,1,0"};
}

Parsed<FitFormulaCommand::Params> FitFormulaCommand::Parse(std::string_view text) {
  // The text has up to three parts, as in "Y=A*exp(-B*X)+C; 1,1,0; visible bands". Without a
  // semicolon the whole of it is the formula.
  const std::size_t semicolon = text.find(';');
  Params params;
  params.formula = std::string(text.substr(0, semicolon));
  FormulaModel model;
  FormulaError error;
  // Compiling here refuses a bad formula before any fit starts, and it yields the parameter names
  // against which the start values are counted.
  const int code = model.Compile(params.formula, &error);
  if (code != EXPRESSION_OK) {
    // The compile error is wrapped in an expression result so that the message is worded by the
    // same function as for other expressions.
    ExpressionResult refused;
    refused.compileCode = code;
    refused.compileError = error;
    return Parsed<Params>::Error("Formula fit takes Y= a formula in X with parameters A, B, …\n" +
                                 ExpressionFailureMessage(refused, nullptr, params.formula));
  }
  std::string listed;
  // Each parameter is a single letter. This order also fixes which start value, and later which
  // fitted value, belongs to which name.
  for (char c : model.Parameters()) {
    params.names.emplace_back(1, c);
    listed += (listed.empty() ? "" : ", ") + params.names.back();
  }
  // After a second semicolon, what else the fit does.
  const std::size_t second =
      semicolon == std::string_view::npos ? std::string_view::npos : text.find(';', semicolon + 1);
  // With no semicolon each parameter starts at 1. Otherwise the values run from the first
  // semicolon to the second, or to the end of the text.
  params.start = semicolon == std::string_view::npos
                     ? std::vector<double>(params.names.size(), 1.0)
                     : ParseValues(text.substr(semicolon + 1, second == std::string_view::npos
                                                                  ? std::string_view::npos
                                                                  : second - semicolon - 1));
  // The fit pairs values and names by position, so the counts must agree. For the formula above,
  // "1,1" is refused with "A, B, C" in the message.
  if (params.start.size() != params.names.size())
    return Parsed<Params>::Error("Formula fit needs a start value for each of " + listed +
                                 ", in that order");
  // Without a second semicolon the stream is empty, the loop does not run and the options stay as
  // they were.
  std::istringstream words(std::string(
      second == std::string_view::npos ? std::string_view() : text.substr(second + 1)));
  for (std::string word; words >> word;) {
    word = Keyword(word);
    if (word == "visible") {
      params.visible = true;
    } else if (word == "weighted") {
      params.weighted = true;
    } else if (word == "residuals") {
      params.residuals = true;
    } else if (word == "bands") {
      params.bands = true;
    } else {
      // An unknown word refuses the whole command, so a misspelt option is not silently left out
      // of the fit.
      return Parsed<Params>::Error(
          "Formula fit takes, after its start values, visible, weighted, residuals or bands");
    }
  }
  return params;
}

CommandOutcome FitFormulaCommand::Run(CommandContext& context, const Params& params) {
  const Dataset* d = context.Plot().ActiveDataset();
  if (!d) return Cancelled();
  FormulaModel model;
  // The parameters carry only the formula's text, so it is compiled again here. Parse has already
  // accepted the same text and explained any error, hence no message.
  if (model.Compile(params.formula, nullptr) != EXPRESSION_OK) return Cancelled();
  FitOptions options;
  options.residuals = params.residuals;
  options.bands = params.bands;
  if (params.visible) {
    // The points in view only.
    const auto view = context.Plot().CurrentWindow();
    // The limits are copied now, so the fit uses the view as it stood when the command began.
    options.visibleOnly = true;
    options.xmin = view[0], options.xmax = view[1];
  }
  if (params.weighted) {
    // σ of each point from the second dataset's y.
    const Dataset* weights = context.Plot().SecondDataset();
    // The σ values are matched to the points by index alone, not by x, so the counts must be
    // equal. The second dataset must be real, since the loop below steps through it two floats at
    // a time.
    if (!weights || weights == d || weights->GetPointCount() != d->GetPointCount() ||
        weights->GetDimension() != 2)
      return Failure(
          "A weighted fit takes the σ of each point from the second dataset's y: it must have as "
          "many points as the fitted one");
    // One σ is stored for every point, even when only the visible ones are fitted, because
    // FitFormula expects as many as the dataset has.
    for (int i = 0; i < weights->GetPointCount(); ++i)
      options.sigma.push_back(weights->GetPoints()[2 * i + 1]);
  }
  std::optional<FitReport> report =
      WorkOnActive<FitReport>(context, "Fit", [&](const Dataset& d, const WorkControl& control) {
        // std::cref hands over a reference, so the compiled model is not copied into the function
        // object. The model is a local of this method and must outlive the fit, which it does
        // because the result is awaited here.
        return FitFormula(d, std::cref(model), params.formula, params.names, params.start,
                          control, options);
      });
  return report ? ShowFit(context, std::move(*report)) : Cancelled();
}

}  // namespace torven
