// Fits against scipy and numpy: noisy data sets from a fixed seed and the parameters,
// standard errors and χ² the reference found (tests/analysis/make_fit_fixtures.py made them).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "AnalysisTestSupport.h"
#include "analysis/Fit.h"
#include "expr/FormulaModel.h"

using namespace torven;

namespace {

const std::string kFits = std::string(TORVEN_SOURCE_DIR) + "/tests/data/fits/";

std::unique_ptr<Dataset> ReadPoints(const std::string& name) {
  std::ifstream in(kFits + name + ".dat");
  std::vector<double> x, y;
  for (double a, b; in >> a >> b;) x.push_back(a), y.push_back(b);
  return Real(x, y, name);
}

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  for (std::string field; std::getline(in, field, ',');) v.push_back(std::stod(field));
  return v;
}

void ExpectAgree(const std::vector<double>& actual, const std::vector<double>& expected,
                 double relative, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], relative * std::fabs(expected[i])) << what << " " << i;
}

}  // namespace

TEST(Fit, AgreesWithTheReferenceToSixDigits) {
  std::ifstream expected(kFits + "expected.txt");
  int cases = 0;
  for (std::string line; std::getline(expected, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, model, values, errors;
    double chi2;
    fields >> name >> model >> values >> errors >> chi2;
    auto d = ReadPoints(name);
    FitReport r;
    if (model == "linear") r = FitPolynomial(*d, 1);
    if (model.rfind("polynomial", 0) == 0) r = FitPolynomial(*d, std::stoi(model.substr(10)));
    if (model == "exponential") r = FitCurve(*d, FitModel::Exponential, {});
    if (model == "power") r = FitCurve(*d, FitModel::Power, {});
    if (model == "gaussian") r = FitCurve(*d, FitModel::Gaussian, {1, 3, 5});  // far off
    if (model.rfind("formula:", 0) == 0) {  // formula:TEXT@START
      const std::size_t at = model.find('@');
      FormulaModel formula;
      ASSERT_EQ(formula.Compile(model.substr(8, at - 8)), EXPRESSION_OK) << model;
      std::vector<std::string> names;
      for (char c : formula.Parameters()) names.emplace_back(1, c);
      r = FitFormula(*d, std::cref(formula), model.substr(8, at - 8), names,
                     Numbers(model.substr(at + 1)));
    }
    ASSERT_TRUE(r.code == AnalysisCode::Ok) << name;
    // The parameters to six significant digits; the standard errors to four (scipy takes
    // its Jacobian by finite differences, and the badly scaled covariance loses digits).
    ExpectAgree(r.values, Numbers(values), 1e-6, name + " parameters");
    ExpectAgree(r.errors, Numbers(errors), 1e-4, name + " errors");
    EXPECT_NEAR(r.chi2, chi2, 1e-6 * chi2) << name;
    // R² from the reference's χ² and the points' spread about their mean.
    const std::vector<double> ys = Column(*d, 1);
    double mean = 0, spread = 0;
    for (double v : ys) mean += v / static_cast<double>(ys.size());
    for (double v : ys) spread += (v - mean) * (v - mean);
    const double r2 = 1 - chi2 / spread;
    EXPECT_NEAR(r.r2, r2, 1e-9) << name;
    // The report's last line says both, and the points.
    const std::string text = r.Text();
    const std::string last = text.substr(text.rfind('\n') + 1);
    double reportedChi2 = 0, reportedR2 = 0;
    int points = 0;
    ASSERT_EQ(std::sscanf(last.c_str(), "chi^2 = %lg, R^2 = %lf, %d points", &reportedChi2,
                          &reportedR2, &points),
              3)
        << last;
    EXPECT_NEAR(reportedChi2, chi2, 1e-5 * chi2) << last;
    EXPECT_NEAR(reportedR2, r2, 1e-8) << last;
    EXPECT_EQ(points, static_cast<int>(ys.size())) << last;
    ASSERT_NE(r.curve, nullptr);
    EXPECT_EQ(r.curve->GetPointCount(), FIT_CURVE_POINTS);
    EXPECT_EQ(r.curve->GetHeader(), r.Text());
    ++cases;
  }
  EXPECT_EQ(cases, 7);
}

TEST(Fit, ExactDataRefusalsAndAFitThatDoesNotConverge) {
  // A line through three points: exact, R² = 1, named after the fit.
  auto line = Real({0, 1, 2}, {1, 3, 5}, "L");
  FitReport r = FitPolynomial(*line, 1);
  ASSERT_EQ(r.code, AnalysisCode::Ok);
  EXPECT_NEAR(r.values[0], 1, 1e-12);
  EXPECT_NEAR(r.values[1], 2, 1e-12);
  EXPECT_NEAR(r.r2, 1, 1e-12);
  EXPECT_EQ(r.curve->GetName(), "Linear fit of L");
  EXPECT_EQ(r.Text().substr(0, 25), "y = a0 + a1 x\na0 = 1 +/- ");
  // Missing values and x ≤ 0 for the power model are left out.
  auto gaps = Real({-1, 0, 1, 2, 3, 4}, {NAN, 0, 2, 8, 18, 32}, "P");
  r = FitCurve(*gaps, FitModel::Power, {});
  ASSERT_EQ(r.code, AnalysisCode::Ok);
  EXPECT_EQ(r.skipped, 2);
  EXPECT_NEAR(r.values[0], 2, 1e-9);
  EXPECT_NEAR(r.values[1], 2, 1e-9);
  EXPECT_EQ(FitPolynomial(*line, 2).code, AnalysisCode::TooFewPoints);
  EXPECT_EQ(FitPolynomial(*line, 11).code, AnalysisCode::BadParameter);
  EXPECT_EQ(FitCurve(*line, FitModel::Gaussian, {1, 2}).code, AnalysisCode::BadParameter);
  // A Gaussian's start: its peak and the width at half height (C = 2 here; the points at
  // 0.25 apart find it to within a step).
  std::vector<double> gx, gy;
  for (double v = -10; v <= 10; v += 0.25) {
    gx.push_back(v);
    gy.push_back(5 * std::exp(-(v - 1) * (v - 1) / 8));
  }
  const std::vector<double> guess = StartValues(*Real(gx, gy), FitModel::Gaussian);
  ASSERT_EQ(guess.size(), 3u);
  EXPECT_DOUBLE_EQ(guess[0], 5);
  EXPECT_DOUBLE_EQ(guess[1], 1);
  EXPECT_NEAR(guess[2], 2, 0.25);
  EXPECT_EQ(FitPolynomial(*Complex({0, 1, 2}, {0, 0, 0}, {0, 0, 0}), 1).code,
            AnalysisCode::Complex);
  // An exponential that overflows from its start values never converges.
  std::vector<double> x = Range(0, 50, 30), y;
  for (double v : x) y.push_back(v);
  EXPECT_EQ(FitCurve(*Real(x, y), FitModel::Exponential, {1, 1}).code, AnalysisCode::NotConverged);
}

// A polynomial of degree 10 over x from 0 to 1000, most points near 0 (its powers span thirty
// decades): the fit agrees at every point with a least-squares solution in long double
// (Householder reflections on the same scaled x) to seven digits of the largest value.
TEST(Fit, AHighDegreeIsAccurateNotOnlyFast) {
  const int n = 201, m = 11;
  std::vector<double> x, y;
  for (int i = 0; i < n; ++i) {
    x.push_back(1000.0 * std::pow(i / 200.0, 6));
    y.push_back(std::exp(x.back() / 300) + std::sin(x.back() / 37));
  }
  auto d = Real(x, y, "E");
  FitReport r = FitPolynomial(*d, m - 1);
  ASSERT_EQ(r.code, AnalysisCode::Ok);
  // The reference: the same problem in long double, by Householder reflections on t.
  const auto points = Column(*d, 0), values = Column(*d, 1);
  const long double centre = 500, scale = 500;
  std::vector<std::vector<long double>> a(n, std::vector<long double>(m + 1));
  for (int i = 0; i < n; ++i) {
    long double power = 1, t = (points[i] - centre) / scale;
    for (int k = 0; k < m; ++k, power *= t) a[i][k] = power;
    a[i][m] = values[i];
  }
  for (int k = 0; k < m; ++k) {
    long double norm = 0;
    for (int i = k; i < n; ++i) norm += a[i][k] * a[i][k];
    norm = std::sqrt(norm);
    const long double alpha = a[k][k] > 0 ? -norm : norm;
    std::vector<long double> v(n, 0);
    for (int i = k; i < n; ++i) v[i] = a[i][k];
    v[k] -= alpha;
    long double vv = 0;
    for (int i = k; i < n; ++i) vv += v[i] * v[i];
    for (int j = k; j <= m; ++j) {
      long double dot = 0;
      for (int i = k; i < n; ++i) dot += v[i] * a[i][j];
      for (int i = k; i < n; ++i) a[i][j] -= 2 * dot / vv * v[i];
    }
  }
  std::vector<long double> c(m);
  for (int k = m; k-- > 0;) {
    long double s = a[k][m];
    for (int j = k + 1; j < m; ++j) s -= a[k][j] * c[j];
    c[k] = s / a[k][k];
  }
  long double largest = 0;
  for (double v : values) largest = std::max<long double>(largest, std::fabs(v));
  for (int i = 0; i < n; ++i) {
    long double reference = 0, fitted = 0, t = (points[i] - centre) / scale;
    for (int k = m; k-- > 0;) reference = reference * t + c[k];
    for (int k = m; k-- > 0;) fitted = fitted * points[i] + r.values[k];
    EXPECT_LT(std::fabs(fitted - reference), 1e-7L * largest) << "x = " << points[i];
  }
}

TEST(Fit, ErrorBarsWeighThePoints) {
  // Exact data but for one point far off whose σ is huge: weighted by the bars, every fit
  // finds the exact parameters; without them the point pulls it away. A point whose σ is not
  // positive is left out.
  struct Case {
    const char* model;
    double (*f)(double);
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"linear", [](double x) { return 2 * x + 1; }, {1, 2}},
      {"polynomial", [](double x) { return 0.5 * x * x - x + 3; }, {3, -1, 0.5}},
      {"exponential", [](double x) { return 3 * std::exp(0.25 * x); }, {3, 0.25}},
  };
  for (const Case& c : cases) {
    std::vector<double> x, y;
    for (int i = 0; i < 12; ++i) x.push_back(i), y.push_back(c.f(i));
    y[6] = 100;  // far off, σ huge
    y[7] = -50;  // far off, σ 0: left out
    auto d = Real(x, y);
    ErrorBars bars;
    bars.yLow = bars.yHigh = std::vector<float>(12, 0.1f);
    bars.yLow[6] = bars.yHigh[6] = 1e9f;
    bars.yLow[7] = bars.yHigh[7] = 0;
    const std::string model = c.model;
    const auto fit = [&](const Dataset& data) {
      return model == "linear"       ? FitPolynomial(data, 1)
             : model == "polynomial" ? FitPolynomial(data, 2)
                                     : FitCurve(data, FitModel::Exponential, {});
    };
    const FitReport plain = fit(*d);
    d->SetErrors(bars);
    const FitReport weighted = fit(*d);
    ASSERT_EQ(weighted.code, AnalysisCode::Ok) << c.model;
    EXPECT_EQ(weighted.skipped, 0) << c.model;  // no value is missing
    EXPECT_EQ(weighted.badSigma, 1) << c.model;
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
      EXPECT_NEAR(weighted.values[k], c.expected[k], 1e-5 * (1 + std::fabs(c.expected[k]))) << c.model;
    }
    EXPECT_GT(std::fabs(plain.values[0] - c.expected[0]), 0.1) << c.model;
  }
}
