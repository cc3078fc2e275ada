// The Math and Data menus' operations on datasets: the window's side of analysis/.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <sstream>

#include "analysis/Calculus.h"
#include "analysis/ComplexParts.h"
#include "analysis/Fit.h"
#include "analysis/Histogram.h"
#include "analysis/Reorder.h"
#include "analysis/Smoothing.h"
#include "analysis/Spectrum.h"
#include "app/CommandTable.h"
#include "app/Dialog.h"
#include "app/PlotWindow.h"
#include "expr/Expression.h"
#include "expr/FormulaModel.h"
#include "io/ExchangeBlock.h"
#include "io/ParseLine.h"

namespace torven {

namespace {

// Numbers separated by commas or blanks, in double precision; one that does not read is NaN.
std::vector<double> ParseValues(std::string_view text) {
  std::vector<double> values;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) break;
    const std::size_t end = std::min(text.find_first_of(", \t", i), text.size());
    double v = NAN;
    const auto [stop, ec] = std::from_chars(text.data() + i, text.data() + end, v);
    values.push_back(ec == std::errc() && stop == text.data() + end ? v : NAN);
    i = end;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == ',') ++i;
  }
  return values;
}

}  // namespace

std::optional<std::string> PlotWindow::AskParameters(int lParam, const std::string& prompt,
                                                      const std::string& initial) {
  if (lParam == 1) return Partner().Text(EXCHANGE_VALUES);
  return AskInput(m_services, prompt, initial);
}

bool PlotWindow::RunOperation(const std::string& operation,
                               const std::function<void(const WorkControl&)>& work) {
  std::atomic<double> progress{0};
  const WorkControl control(&m_forth->interrupt, &progress);
  // An allocation that fails unwinds what the work made (a dataset, keys, a temporary file)
  // and must not end the program, on whichever thread the work runs.
  bool enough = true;
  RunStoppable(
      [&] {
        try {
          work(control);
        } catch (const std::bad_alloc&) {
          enough = false;
        }
      },
      &progress);
  if (!enough) m_services.MessageBox(AnalysisMessage(operation, AnalysisCode::NoMemory));
  return enough;
}

void PlotWindow::ShowFailure(const std::string& operation, AnalysisCode code) {
  if (code == AnalysisCode::Stopped)
    m_services.SetPaneText(0, AnalysisMessage(operation, code));
  else
    m_services.MessageBox(AnalysisMessage(operation, code));
}

bool PlotWindow::ShowMade(const std::string& operation, AnalysisResult r, int symbol,
                           const std::string& more) {
  if (!r.Ok()) {
    ShowFailure(operation, r.code);
    return false;
  }
  Dataset* added = m_workspace->Add(std::move(r.made));
  if (!added) {
    m_services.MessageBox(AnalysisMessage(operation, AnalysisCode::NoMemory));
    return false;
  }
  m_plot->AddPlot(added);
  if (symbol >= 0) m_plot->SetActiveSymbol(symbol);
  std::string status = added->GetName() + ": " + std::to_string(added->GetPointCount()) + " points";
  if (r.skipped > 0) status += "; " + std::to_string(r.skipped) + " with missing values left out";
  m_services.SetPaneText(0, status + more);
  ResetView();
  return true;
}

void PlotWindow::OnDeriv() {
  const Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  AnalysisResult r;
  if (!RunOperation("Deriv", [&](const WorkControl& control) { r = Derivative(*d, control); }))
    return;
  ShowMade("Deriv", std::move(r));
}

void PlotWindow::OnArea() {
  const Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  const auto view = m_plot->CurrentWindow();
  double total = 0;
  AnalysisResult r;
  if (!RunOperation("Area", [&](const WorkControl& control) {
        r = CumulativeArea(*d, control);
        if (r.Ok() && d->GetDimension() == 2) total = AreaBetween(*d, view[0], view[1]);
      }))
    return;
  char text[64];
  std::snprintf(text, sizeof text, "; the area over the view %.6g", total);
  ShowMade("Area", std::move(r), -1, text);
}

void PlotWindow::OnBin(int lParam) {
  const Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  const std::optional<std::string> text =
      AskParameters(lParam, "Bins (or a bin width with a point), then min and max:", "10");
  if (!text) return;
  BinRule rule;
  if (!ParseBinRule(*text, rule)) {
    m_services.MessageBox("Bin takes bins[,min,max]: e.g. 20, 20,0,1 or a width 0.5");
    return;
  }
  AnalysisResult r;
  if (!RunOperation("Bin", [&](const WorkControl& control) { r = Bin(*d, rule, control); })) return;
  ShowMade("Bin", std::move(r), SYMBOL_STICK);
}

void PlotWindow::RunInPlace(
    const std::string& operation,
    const std::function<AnalysisCode(Dataset&, const WorkControl&)>& change,
    const std::string& done, bool resetView) {
  Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  AnalysisCode code = AnalysisCode::Ok;
  if (!RunOperation(operation, [&](const WorkControl& control) { code = change(*d, control); }))
    return;
  if (code != AnalysisCode::Ok) {
    ShowFailure(operation, code);
    return;
  }
  m_services.SetPaneText(0, d->GetName() + done);
  if (resetView) {
    ResetView();
  } else {
    m_plot->FitHome();
    m_services.Invalidate();
  }
}

void PlotWindow::OnSort() { RunInPlace("Sort", SortByX, " sorted by x", false); }

void PlotWindow::OnSwapXY() {
  RunInPlace("Swap x,y", [](Dataset& d, const WorkControl&) { return SwapXY(d); },
             ": x and y swapped", true);
}

void PlotWindow::OnSmooth(int lParam) {
  const Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  const std::optional<std::string> text = AskParameters(
      lParam, "Window (odd), and an order for Savitzky-Golay (none: moving average):", "5");
  if (!text) return;
  SmoothRule rule;
  if (!ParseSmoothRule(*text, rule)) {
    m_services.MessageBox(
        "Smooth takes window[,order]: an odd window, an order below it (e.g. 7,2)");
    return;
  }
  AnalysisResult r;
  if (!RunOperation("Smooth", [&](const WorkControl& control) { r = Smooth(*d, rule, control); }))
    return;
  ShowMade("Smooth", std::move(r));
}

void PlotWindow::OnFft(int id) {
  const Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  const char* operation = id == ID_FFT_FORWARD   ? "FFT"
                          : id == ID_FFT_INVERSE ? "Inverse FFT"
                          : id == ID_FFT_POWER   ? "Power spectrum"
                                                 : "Magnitude spectrum";
  auto transform = [id](const Dataset& from, const WorkControl& control) {
    switch (id) {
      case ID_FFT_FORWARD:
        return ForwardFft(from, control);
      case ID_FFT_INVERSE:
        return InverseFft(from, control);
      default:
        return AmplitudeSpectrum(from, id == ID_FFT_POWER, control);
    }
  };
  AnalysisResult r;
  if (!RunOperation(operation, [&](const WorkControl& control) { r = transform(*d, control); }))
    return;
  if (r.code == AnalysisCode::UnevenSpacing) {
    // Offered, not done behind the user's back: resampling changes the data.
    VerifyDialog question(std::string(operation) +
                           ": x is not evenly spaced. Resample it evenly by linear "
                           "interpolation first?");
    if (m_services.RunDialog(question) != kDialogOk) {
      m_services.MessageBox(AnalysisMessage(operation, r.code));
      return;
    }
    if (!RunOperation(operation, [&](const WorkControl& control) {
          AnalysisResult resampled = ResampleEvenly(*d, control.Part(0, 0.3));
          r = resampled.Ok() ? transform(*resampled.made, control.Part(0.3, 1))
                             : std::move(resampled);
        }))
      return;
  }
  ShowMade(operation, std::move(r));
}

void PlotWindow::OnComplex(int id) {
  Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  switch (id) {
    case ID_COMPLEX_CONJUGATE:
      RunInPlace("Conjugate", [](Dataset& d, const WorkControl&) { return Conjugate(d); },
                 " conjugated", false);
      return;
    case ID_COMPLEX_MAKE: {
      const Dataset* im = m_plot->SecondDataset();
      ShowMade("Make complex", im && im != d ? MakeComplex(*d, *im) : Failed(AnalysisCode::NoData));
      return;
    }
  }
  const ComplexPart part = id == ID_COMPLEX_REAL        ? ComplexPart::Real
                           : id == ID_COMPLEX_IMAG      ? ComplexPart::Imaginary
                           : id == ID_COMPLEX_MAGNITUDE ? ComplexPart::Magnitude
                                                        : ComplexPart::Phase;
  ShowMade("Complex", TakePart(*d, part));
}

void PlotWindow::OnFit(int id, int lParam) {
  const Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  FitReport report;
  if (id == ID_FIT_LINEAR || id == ID_FIT_POLYNOMIAL) {
    int degree = 1;
    if (id == ID_FIT_POLYNOMIAL) {
      const std::optional<std::string> text = AskParameters(lParam, "Degree (1 to 10):", "2");
      if (!text) return;
      char extra;
      if (std::sscanf(text->c_str(), " %d %c", &degree, &extra) != 1 || degree < 1 ||
          degree > FIT_DEGREE_MAX) {
        m_services.MessageBox("Polynomial fit takes a degree from 1 to 10");
        return;
      }
    }
    if (!RunOperation("Fit", [&](const WorkControl& control) {
          report = FitPolynomial(*d, degree, control);
        }))
      return;
  } else if (id == ID_FIT_FORMULA) {
    // One line, so that a partner's block and a batch answer carry it too: the formula, then
    // after a semicolon the start values (1 for each parameter when none are given).
    const std::optional<std::string> text = AskParameters(
        lParam,
        "Formula in X with parameters A, B, …; then start values in their order (A, B, C for "
        "Y=A*exp(-B*X)+C; 1 each when none are given):",
        "Y=A*exp(-B*X)+C; 1,1,0");
    if (!text) return;
    const std::size_t semicolon = text->find(';');
    FormulaModel model;
    FormulaError error;
    const std::string written = text->substr(0, semicolon);
    const int code = model.Compile(written, &error);
    if (code != EXPRESSION_OK) {
      ExpressionResult refused;
      refused.compileCode = code;
      refused.compileError = error;
      m_services.MessageBox("Formula fit takes Y= a formula in X with parameters A, B, …\n" +
                            ExpressionFailureMessage(refused, nullptr, written));
      return;
    }
    std::vector<std::string> names;
    std::string listed;
    for (char c : model.Parameters()) {
      names.emplace_back(1, c);
      listed += (listed.empty() ? "" : ", ") + names.back();
    }
    // After a second semicolon, what else the fit does: visible (the points in view only),
    // weighted (σ of each point from the second dataset's y), residuals, bands.
    const std::size_t second =
        semicolon == std::string::npos ? std::string::npos : text->find(';', semicolon + 1);
    const std::vector<double> start =
        semicolon == std::string::npos
            ? std::vector<double>(names.size(), 1.0)
            : ParseValues(text->substr(semicolon + 1, second == std::string::npos
                                                          ? std::string::npos
                                                          : second - semicolon - 1));
    if (start.size() != names.size()) {
      m_services.MessageBox("Formula fit needs a start value for each of " + listed +
                            ", in that order");
      return;
    }
    FitOptions options;
    std::istringstream words(second == std::string::npos ? "" : text->substr(second + 1));
    for (std::string word; words >> word;) {
      word = Keyword(word);
      if (word == "visible") {
        const auto view = m_plot->CurrentWindow();
        options.visibleOnly = true;
        options.xmin = view[0], options.xmax = view[1];
      } else if (word == "weighted") {
        const Dataset* weights = m_plot->SecondDataset();
        if (!weights || weights == d || weights->GetPointCount() != d->GetPointCount() ||
            weights->GetDimension() != 2) {
          m_services.MessageBox("A weighted fit takes the σ of each point from the second "
                                "dataset's y: it must have as many points as the fitted one");
          return;
        }
        for (int i = 0; i < weights->GetPointCount(); ++i)
          options.sigma.push_back(weights->GetPoints()[2 * i + 1]);
      } else if (word == "residuals") {
        options.residuals = true;
      } else if (word == "bands") {
        options.bands = true;
      } else {
        m_services.MessageBox("Formula fit takes, after its start values, visible, weighted, "
                              "residuals or bands");
        return;
      }
    }
    const std::string formula = text->substr(0, semicolon);
    if (!RunOperation("Fit", [&](const WorkControl& control) {
          report = FitFormula(*d, std::cref(model), formula, names, start, control, options);
        }))
      return;
  } else {
    const FitModel model = id == ID_FIT_EXPONENTIAL ? FitModel::Exponential
                           : id == ID_FIT_POWER     ? FitModel::Power
                                                    : FitModel::Gaussian;
    std::string initial;
    for (double v : StartValues(*d, model)) {
      char value[32];
      std::snprintf(value, sizeof value, "%s%.6g", initial.empty() ? "" : ",", v);
      initial += value;
    }
    const std::optional<std::string> text = AskParameters(
        lParam, model == FitModel::Gaussian ? "Start values A,B,C:" : "Start values A,B:", initial);
    if (!text) return;
    float values[PARSE_MAX_VALUES];
    bool filled[PARSE_MAX_VALUES];
    const int n = ParseLine(*text, values, filled);
    std::vector<double> start;
    for (int i = 0; i < n; ++i) start.push_back(filled[i] ? values[i] : NAN);
    if (!RunOperation("Fit", [&](const WorkControl& control) {
          report = FitCurve(*d, model, start, control);
        }))
      return;
  }
  AnalysisResult made;
  made.code = report.code;
  made.skipped = report.skipped;
  made.made = std::move(report.curve);
  const std::string text = report.Text();
  // The bands and the residuals, when asked for, go in before the curve, which stays the
  // active dataset.
  for (auto* extra : {&report.upperBand, &report.lowerBand, &report.residuals}) {
    if (!*extra || !made.Ok()) continue;
    const bool band = extra != &report.residuals;
    Dataset* added = m_workspace->Add(std::move(*extra));
    if (!added) continue;
    m_plot->AddPlot(added);
    // The band's edges are drawn dotted, apart from the data and the curve.
    if (DatasetPlot* item = band ? m_plot->List().FindByDataset(added) : nullptr)
      item->m_penStyle = PenStyle::Dot;
  }
  if (ShowMade("Fit", std::move(made))) {
    m_fitReport = text;
    m_services.ShowReport(text);
  }
}

void PlotWindow::OnJoin() {
  const Dataset* a = m_plot->ActiveDataset();
  const Dataset* b = m_plot->SecondDataset();
  if (!a) return;
  ShowMade("Join", b && b != a ? Join(*a, *b) : Failed(AnalysisCode::NoData));
}

void PlotWindow::OnPrune(int lParam) {
  const Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  const std::optional<std::string> text = AskParameters(
      lParam,
      "Keep every n-th point (n), the visible part (visible) or drop missing values (missing):",
      "2");
  if (!text) return;
  PruneRule rule;
  if (!ParsePruneRule(*text, rule)) {
    m_services.MessageBox("Prune takes n (every n-th point), visible or missing");
    return;
  }
  const auto view = m_plot->CurrentWindow();
  rule.xmin = view[0], rule.xmax = view[1];
  ShowMade("Prune", Prune(*d, rule), -1, " kept of " + std::to_string(d->GetPointCount()));
}

}  // namespace torven
