// Least-squares fits: polynomials by an orthogonal factorisation on x centred and scaled
// (Givens rotations a row at a time: badly scaled data keep their digits, ten million points
// one pass), the other models by GSL's gsl_multifit_nlinear (trust region, Levenberg–Marquardt).
#include "analysis/Fit.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_multifit_nlinear.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace torven {

namespace {

struct Points {
  std::vector<double> x, y;
  std::vector<double> w;  // 1/σ of each point; empty: all alike
  int skipped = 0;         // left out for a missing value (or x ≤ 0, or outside the range)
  int badSigma = 0;        // left out of a weighted fit for a σ that is no positive number
};

FitReport FitFailed(AnalysisCode code) {
  FitReport report;
  report.code = code;
  return report;
}

// The points with finite x and y (and x > 0 with positiveX); a stop through control ends
// the reading early.
// A stored float as the double of its shortest decimal form: a value read from a file with
// up to seven digits comes back as it was written (2.5134, not 2.513400077819824), as the
// fits of data given to that many digits need; any other value moves by less than half of the
// float's last digit.
double Widened(float v) {
  char text[32];
  const char* end = std::to_chars(text, text + sizeof text, v).ptr;
  double d = v;
  std::from_chars(text, end, d);
  return d;
}

Points Usable(const Dataset& d, bool positiveX, const WorkControl& control = {},
              bool widen = false) {
  Points p;
  const int n = d.GetPointCount();
  p.x.reserve(n);
  p.y.reserve(n);
  const float* v = d.GetPoints();
  // y's error bars, when the dataset has them, weigh each point by 1/σ² (σ the mean of the
  // bar below and above); a point without a positive σ is left out.
  const ErrorBars& bars = d.Errors();
  const bool weighted = bars.HasYFor(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (!control.Going(i, n)) break;
    const double x = widen ? Widened(v[2 * i]) : v[2 * i];
    const double y = widen ? Widened(v[2 * i + 1]) : v[2 * i + 1];
    const double sigma = weighted ? bars.YSigma(i) : 1;
    if (!std::isfinite(x) || !std::isfinite(y) || (positiveX && !(x > 0))) {
      ++p.skipped;
      continue;
    }
    if (!(std::isfinite(sigma) && sigma > 0)) {
      ++p.badSigma;
      continue;
    }
    p.x.push_back(x);
    p.y.push_back(y);
    if (weighted) p.w.push_back(1 / sigma);
  }
  return p;
}

double Model(FitModel model, std::size_t parameters, double x, const double* a) {
  switch (model) {
    case FitModel::Polynomial: {
      double v = 0;
      for (std::size_t i = parameters; i-- > 0;) v = v * x + a[i];
      return v;
    }
    case FitModel::Exponential:
      return a[0] * std::exp(a[1] * x);
    case FitModel::Power:
      return a[0] * std::pow(x, a[1]);
    case FitModel::Gaussian: {
      const double u = (x - a[1]) / a[2];
      return a[0] * std::exp(-u * u / 2);
    }
  }
  return 0;
}

ModelFunction Model(FitModel model, std::size_t parameters) {
  return [model, parameters](double x, const double* a) {
    return Model(model, parameters, x, a);
  };
}

// χ², R², the standard errors, the curve and the report's other fields once the parameters
// and their unscaled errors are known.
FitReport Finish(FitReport report, const ModelFunction& model, const Points& p,
                 const std::string& name) {
  const std::size_t n = p.x.size();
  double mean = 0, total = 0, chi2 = 0;
  // With weights, the mean and both sums are weighted.
  double weights = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = p.w.empty() ? 1 : p.w[i] * p.w[i];
    mean += w * p.y[i];
    weights += w;
  }
  mean /= weights;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = p.w.empty() ? 1 : p.w[i] * p.w[i];
    const double r = p.y[i] - model(p.x[i], report.values.data());
    chi2 += w * r * r;
    total += w * (p.y[i] - mean) * (p.y[i] - mean);
  }
  report.chi2 = chi2;
  report.r2 = total > 0 ? 1 - chi2 / total : 1;
  // The errors come unscaled (from (JᵀJ)⁻¹): σ² = χ² / dof makes them standard errors.
  const double sigma = std::sqrt(chi2 / static_cast<double>(n - report.values.size()));
  for (double& e : report.errors) e *= sigma;
  const std::size_t m = report.values.size();
  if (report.covariance.size() == m * m) {
    report.correlation.assign(m * m, 0.0);
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = 0; j < m; ++j) {
        const double scale = std::sqrt(report.covariance[i * m + i] * report.covariance[j * m + j]);
        report.correlation[i * m + j] = scale > 0 ? report.covariance[i * m + j] / scale : 0;
      }
  }
  report.points = static_cast<int>(n);
  report.skipped = p.skipped;
  report.badSigma = p.badSigma;
  for (double v : report.values)
    if (!std::isfinite(v)) return FitFailed(AnalysisCode::NotConverged);
  const auto [lo, hi] = std::minmax_element(p.x.begin(), p.x.end());
  report.curve = NewPoints(FIT_CURVE_POINTS, 2, name);
  if (!report.curve) return FitFailed(AnalysisCode::NoMemory);
  float* q = report.curve->GetPoints();
  for (int i = 0; i < FIT_CURVE_POINTS; ++i) {
    const double x = *lo + (*hi - *lo) * i / (FIT_CURVE_POINTS - 1);
    q[2 * i] = static_cast<float>(x);
    q[2 * i + 1] = static_cast<float>(model(x, report.values.data()));
  }
  report.curve->SetHeader(report.Text());
  report.curve->ComputeExtrema();
  return report;
}

double Binomial(int n, int k) {
  double c = 1;
  for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

// The residuals and their Jacobian for gsl_multifit_nlinear.
struct NonlinearData {
  FitModel model;
  const ModelFunction* function;
  const Points* points;
  const WorkControl* control;
};

// Once stopped, the residuals are not computed: the solver's remaining steps come to nothing
// at once, and the fit reports the stop.
int ModelF(const gsl_vector* a, void* data, gsl_vector* f) {
  const auto* d = static_cast<NonlinearData*>(data);
  std::vector<double> v(a->size);
  for (std::size_t i = 0; i < a->size; ++i) v[i] = gsl_vector_get(a, i);
  for (std::size_t i = 0; i < d->points->x.size(); ++i) {
    if (i % 4096 == 0 && d->control->Stopped()) return GSL_EBADFUNC;
    const double r = (*d->function)(d->points->x[i], v.data()) - d->points->y[i];
    gsl_vector_set(f, i, d->points->w.empty() ? r : r * d->points->w[i]);
  }
  return GSL_SUCCESS;
}

// The solver's steps move the progress on, ever closer to the end.
void NoteStep(const std::size_t steps, void* data, const gsl_multifit_nlinear_workspace*) {
  static_cast<const WorkControl*>(data)->Report(double(steps) / double(steps + 10));
}

int ModelDf(const gsl_vector* a, void* data, gsl_matrix* J) {
  const auto* d = static_cast<NonlinearData*>(data);
  const double A = gsl_vector_get(a, 0), B = gsl_vector_get(a, 1);
  for (std::size_t i = 0; i < d->points->x.size(); ++i) {
    const double x = d->points->x[i];
    switch (d->model) {
      case FitModel::Exponential: {
        const double e = std::exp(B * x);
        gsl_matrix_set(J, i, 0, e);
        gsl_matrix_set(J, i, 1, A * x * e);
        break;
      }
      case FitModel::Power: {
        const double e = std::pow(x, B);
        gsl_matrix_set(J, i, 0, e);
        gsl_matrix_set(J, i, 1, A * e * std::log(x));
        break;
      }
      case FitModel::Gaussian: {
        const double C = gsl_vector_get(a, 2), u = (x - B) / C, e = std::exp(-u * u / 2);
        gsl_matrix_set(J, i, 0, e);
        gsl_matrix_set(J, i, 1, A * e * u / C);
        gsl_matrix_set(J, i, 2, A * e * u * u / C);
        break;
      }
      case FitModel::Polynomial:
        break;
    }
    // The residuals are weighted (ModelF): so are their derivatives.
    if (!d->points->w.empty())
      for (std::size_t j = 0; j < J->size2; ++j)
        gsl_matrix_set(J, i, j, gsl_matrix_get(J, i, j) * d->points->w[i]);
  }
  return GSL_SUCCESS;
}

// One solver's run from start: the parameters, their unscaled errors and the residual sum of
// squares, or converged false.
struct Solution {
  bool converged = false;
  std::vector<double> values, covariance;  // covariance unscaled, row by row
  double residualSquares = HUGE_VAL;
};

Solution Solve(gsl_multifit_nlinear_fdf& fdf, const gsl_multifit_nlinear_parameters& parameters,
               std::vector<double> start, const WorkControl& control) {
  const std::size_t m = start.size();
  gsl_multifit_nlinear_workspace* work =
      gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, fdf.n, m);
  gsl_vector_view a0 = gsl_vector_view_array(start.data(), m);
  Solution s;
  if (gsl_multifit_nlinear_init(&a0.vector, &fdf, work) == GSL_SUCCESS) {
    int info = 0;
    WorkControl steps = control;
    const int status =
        gsl_multifit_nlinear_driver(1000, 1e-12, 1e-12, 0.0, NoteStep, &steps, &info, work);
    const gsl_vector* a = gsl_multifit_nlinear_position(work);
    gsl_matrix* cov = gsl_matrix_alloc(m, m);
    gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(work), 0.0, cov);
    for (std::size_t i = 0; i < m; ++i) {
      s.values.push_back(gsl_vector_get(a, i));
      for (std::size_t j = 0; j < m; ++j) s.covariance.push_back(gsl_matrix_get(cov, i, j));
    }
    gsl_matrix_free(cov);
    gsl_blas_ddot(gsl_multifit_nlinear_residual(work), gsl_multifit_nlinear_residual(work),
                  &s.residualSquares);
    s.converged = status == GSL_SUCCESS && std::isfinite(s.residualSquares);
  }
  gsl_multifit_nlinear_free(work);
  return s;
}

// Least squares from start: the parameters and their unscaled errors, named A, B, … (the
// Jacobian analytic for a built-in model, by GSL's finite differences for none). Two
// solvers run, and the better of their minima is kept: Levenberg–Marquardt, and the same
// with geodesic acceleration and each parameter scaled by the largest norm its Jacobian
// column had (Moré), which hard problems from far starts need (BoxBOD, MGH09), while some
// others (Rat43) reach their minimum from far only without it.
FitReport LeastSquares(const Points& p, const ModelFunction& function, const FitModel* model,
                       std::vector<double> start, const WorkControl& control) {
  QuietGsl();
  const std::size_t m = start.size(), n = p.x.size();
  for (double v : start)
    if (!std::isfinite(v)) return FitFailed(AnalysisCode::BadParameter);
  if (n <= m) return FitFailed(AnalysisCode::TooFewPoints);
  NonlinearData data{model ? *model : FitModel::Polynomial, &function, &p, &control};
  gsl_multifit_nlinear_fdf fdf{};
  fdf.f = ModelF;
  fdf.df = model ? ModelDf : nullptr;
  fdf.n = n;
  fdf.p = m;
  fdf.params = &data;
  const gsl_multifit_nlinear_parameters plain = gsl_multifit_nlinear_default_parameters();
  gsl_multifit_nlinear_parameters accelerated = plain;
  accelerated.trs = gsl_multifit_nlinear_trs_lmaccel;
  accelerated.scale = gsl_multifit_nlinear_scale_more;
  Solution best = Solve(fdf, plain, start, control.Part(0, 0.5));
  if (control.Stopped()) return FitFailed(AnalysisCode::Stopped);
  Solution other = Solve(fdf, accelerated, start, control.Part(0.5, 1));
  if (control.Stopped()) return FitFailed(AnalysisCode::Stopped);
  if (other.converged && (!best.converged || other.residualSquares < best.residualSquares))
    best = std::move(other);
  if (!best.converged) return FitFailed(AnalysisCode::NotConverged);
  FitReport report;
  report.values = std::move(best.values);
  report.covariance = std::move(best.covariance);
  for (std::size_t i = 0; i < m; ++i) {
    report.errors.push_back(std::sqrt(std::max(report.covariance[i * m + i], 0.0)));
    report.names.push_back(std::string(1, static_cast<char>('A' + i)));
  }
  return report;
}

// How each model is written in its report, and what its curve is called.
struct ModelWords {
  const char* formula;
  const char* name;
};

ModelWords Words(FitModel model) {
  switch (model) {
    case FitModel::Exponential:
      return {"y = A exp(B x)", "Exponential fit"};
    case FitModel::Power:
      return {"y = A x^B", "Power fit"};
    case FitModel::Gaussian:
      return {"y = A exp(-(x - B)^2 / (2 C^2))", "Gaussian fit"};
    case FitModel::Polynomial:
      break;
  }
  return {"", "Polynomial fit"};
}

}  // namespace

std::string FitReport::Text() const {
  std::string text = model + "\n";
  char line[160];
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::snprintf(line, sizeof line, "%s = %.10g +/- %.4g\n", names[i].c_str(), values[i],
                  errors[i]);
    text += line;
  }
  // Said, since a weighted fit's errors are often expected to be the σ's alone.
  if (!values.empty()) text += "(the errors are scaled by sqrt(reduced chi^2))\n";
  const std::size_t m = values.size();
  if (m > 1 && correlation.size() == m * m) {
    text += "correlations:\n";
    for (std::size_t i = 0; i < m; ++i) {
      text += names[i];
      for (std::size_t j = 0; j <= i; ++j) {
        std::snprintf(line, sizeof line, " %7.4f", correlation[i * m + j]);
        text += line;
      }
      text += "\n";
    }
  }
  const int dof = points - static_cast<int>(m);
  std::snprintf(line, sizeof line, "reduced chi^2 = %.6g, %d degrees of freedom\n",
                dof > 0 ? chi2 / dof : 0.0, dof);
  text += line;
  std::snprintf(line, sizeof line, "chi^2 = %.6g, R^2 = %.8f, %d points", chi2, r2, points);
  return text + line;
}

FitReport FitPolynomial(const Dataset& d, int degree, const WorkControl& control) {
  if (d.GetDimension() != 2) return FitFailed(AnalysisCode::Complex);
  if (degree < 1 || degree > FIT_DEGREE_MAX) return FitFailed(AnalysisCode::BadParameter);
  QuietGsl();
  const Points p = Usable(d, false, control.Part(0, 0.5));
  if (control.Stopped()) return FitFailed(AnalysisCode::Stopped);
  const int n = static_cast<int>(p.x.size()), m = degree + 1;
  if (n <= m) return FitFailed(AnalysisCode::TooFewPoints);
  // Least squares by an orthogonal factorisation of the design matrix in t = (x − centre) /
  // scale (|t| ≤ 1), built a row at a time with Givens rotations, so that ten million points
  // take no matrix of their size: R c = z, with RᵀR = XᵀX but the condition of X, not its
  // square (the normal equations lose half the digits of a high degree).
  const auto [lo, hi] = std::minmax_element(p.x.begin(), p.x.end());
  const double centre = (*lo + *hi) / 2, scale = *hi > *lo ? (*hi - *lo) / 2 : 1;
  std::vector<double> R(m * m, 0.0), z(m, 0.0), row(m + 1);
  const WorkControl summing = control.Part(0.5, 0.9);
  for (int i = 0; i < n; ++i) {
    if (!summing.Going(i, n)) break;
    const double t = (p.x[i] - centre) / scale;
    // A weighted point's row is scaled by its weight 1/σ: least squares of the scaled rows.
    const double w = p.w.empty() ? 1 : p.w[i];
    double power = w;
    for (int k = 0; k < m; ++k, power *= t) row[k] = power;
    row[m] = p.y[i] * w;
    for (int k = 0; k < m; ++k) {
      if (row[k] == 0) continue;
      double& d = R[k * m + k];
      // (no overflow: |t| ≤ 1, and y is a float)
      const double r = std::sqrt(d * d + row[k] * row[k]), cs = d / r, sn = row[k] / r;
      d = r;
      for (int j = k + 1; j < m; ++j) {
        const double a = R[k * m + j], b = row[j];
        R[k * m + j] = cs * a + sn * b;
        row[j] = cs * b - sn * a;
      }
      const double a = z[k], b = row[m];
      z[k] = cs * a + sn * b;
      row[m] = cs * b - sn * a;
    }
  }
  // A singular system: fewer distinct x than the polynomial has coefficients.
  double largest = 0;
  for (int k = 0; k < m; ++k) largest = std::max(largest, std::fabs(R[k * m + k]));
  int status = GSL_SUCCESS;
  for (int k = 0; k < m; ++k)
    if (!(std::fabs(R[k * m + k]) > largest * 1e-13 * m)) status = GSL_ESING;
  // c by back substitution; (XᵀX)⁻¹ = R⁻¹ R⁻ᵀ from the inverse of R.
  std::vector<double> coefficients(m, 0.0), inverse(m * m, 0.0), unscaled(m * m, 0.0);
  if (status == GSL_SUCCESS) {
    for (int k = m; k-- > 0;) {
      double v = z[k];
      for (int j = k + 1; j < m; ++j) v -= R[k * m + j] * coefficients[j];
      coefficients[k] = v / R[k * m + k];
    }
    for (int j = 0; j < m; ++j) {  // column j of R⁻¹
      inverse[j * m + j] = 1 / R[j * m + j];
      for (int k = j; k-- > 0;) {
        double v = 0;
        for (int l = k + 1; l <= j; ++l) v += R[k * m + l] * inverse[l * m + j];
        inverse[k * m + j] = -v / R[k * m + k];
      }
    }
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) {
        double v = 0;
        for (int l = std::max(i, j); l < m; ++l) v += inverse[i * m + l] * inverse[j * m + l];
        unscaled[i * m + j] = v;
      }
  }
  // Back to powers of x: a = T c, with T_kj = C(j, k) (−centre)^(j−k) / scale^j; the
  // covariance (XᵀX)⁻¹ goes along as T cov Tᵀ (Finish scales it by σ²).
  std::vector<double> T(m * m, 0.0);
  for (int j = 0; j < m; ++j)
    for (int k = 0; k <= j; ++k)
      T[k * m + j] = Binomial(j, k) * std::pow(-centre, j - k) / std::pow(scale, j);
  FitReport report;
  report.values.assign(m, 0.0);
  report.errors.assign(m, 0.0);
  report.covariance.assign(m * m, 0.0);
  for (int k = 0; k < m && status == GSL_SUCCESS; ++k) {
    for (int j = 0; j < m; ++j) report.values[k] += T[k * m + j] * coefficients[j];
    for (int l = 0; l < m; ++l) {
      double v = 0;
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) v += T[k * m + i] * unscaled[i * m + j] * T[l * m + j];
      report.covariance[k * m + l] = v;
    }
    report.errors[k] = std::sqrt(std::max(report.covariance[k * m + k], 0.0));
    report.names.push_back("a" + std::to_string(k));
  }
  if (control.Stopped()) return FitFailed(AnalysisCode::Stopped);
  if (status != GSL_SUCCESS) return FitFailed(AnalysisCode::TooFewPoints);
  report.model = "y = a0";
  for (int k = 1; k < m; ++k)
    report.model += " + a" + std::to_string(k) + (k == 1 ? " x" : " x^" + std::to_string(k));
  const std::string kind = degree == 1 ? "Linear fit" : "Polynomial fit";
  return Finish(std::move(report), Model(FitModel::Polynomial, m), p, DerivedName(kind, d));
}

std::vector<double> StartValues(const Dataset& d, FitModel model) {
  const Points p = Usable(d, model == FitModel::Power);
  if (p.x.empty()) return {1, 1, 1};
  if (model == FitModel::Gaussian) {
    // The peak's height and place, and its width from where the points fall below half the
    // height on either side (the full width at half maximum is 2.3548 C); without such
    // points, a quarter of the x range.
    const auto top = std::max_element(p.y.begin(), p.y.end()) - p.y.begin();
    const auto [lo, hi] = std::minmax_element(p.x.begin(), p.x.end());
    const double half = p.y[top] / 2;
    double left = p.x[top], right = p.x[top];
    bool below = false;
    for (std::size_t i = 0; i < p.x.size(); ++i)
      if (p.y[i] >= half) {
        left = std::min(left, p.x[i]);
        right = std::max(right, p.x[i]);
      } else {
        below = true;
      }
    const double width = below && right > left ? (right - left) / 2.3548 : (*hi - *lo) / 4;
    return {p.y[top], p.x[top], std::max(width, 1e-12)};
  }
  // log y = log A + B x (or B log x): a line through the points with y > 0.
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int n = 0;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    if (!(p.y[i] > 0)) continue;
    const double u = model == FitModel::Power ? std::log(p.x[i]) : p.x[i], v = std::log(p.y[i]);
    sx += u, sy += v, sxx += u * u, sxy += u * v, ++n;
  }
  const double det = n * sxx - sx * sx;
  if (n < 2 || det == 0) return {1, model == FitModel::Power ? 1.0 : 0.0};
  const double b = (n * sxy - sx * sy) / det, a = (sy - b * sx) / n;
  return {std::exp(a), b};
}

FitReport FitCurve(const Dataset& d, FitModel model, std::vector<double> start,
                   const WorkControl& control) {
  if (d.GetDimension() != 2) return FitFailed(AnalysisCode::Complex);
  if (model == FitModel::Polynomial) return FitFailed(AnalysisCode::BadParameter);
  const std::size_t m = model == FitModel::Gaussian ? 3 : 2;
  if (start.empty()) start = StartValues(d, model);
  if (start.size() != m) return FitFailed(AnalysisCode::BadParameter);
  if (model == FitModel::Gaussian && start[2] == 0) return FitFailed(AnalysisCode::BadParameter);
  const ModelFunction function = Model(model, m);
  const Points p = Usable(d, model == FitModel::Power, control.Part(0, 0.2));
  if (control.Stopped()) return FitFailed(AnalysisCode::Stopped);
  FitReport report = LeastSquares(p, function, &model, start, control.Part(0.2, 1));
  if (report.code != AnalysisCode::Ok) return report;
  if (model == FitModel::Gaussian) report.values[2] = std::fabs(report.values[2]);  // ± C alike
  report.model = Words(model).formula;
  return Finish(std::move(report), function, p, DerivedName(Words(model).name, d));
}

FitReport FitFormula(const Dataset& d, const ModelFunction& model, const std::string& formula,
                     const std::vector<std::string>& names, std::vector<double> start,
                     const WorkControl& control, const FitOptions& options) {
  if (d.GetDimension() != 2) return FitFailed(AnalysisCode::Complex);
  if (start.size() != names.size()) return FitFailed(AnalysisCode::BadParameter);
  const int n = d.GetPointCount();
  if (!options.sigma.empty() && options.sigma.size() != static_cast<std::size_t>(n))
    return FitFailed(AnalysisCode::BadParameter);
  // A formula of the user's is fitted to the values as they were written (Widened): the
  // reference problems give their data to five or six digits. A point without a finite value,
  // outside the range asked for or without a positive σ is left out.
  Points p;
  const float* v = d.GetPoints();
  const WorkControl reading = control.Part(0, 0.2);
  // σ given, else from y's error bars when the dataset has them.
  const bool barred = options.sigma.empty() && d.Errors().HasYFor(static_cast<std::size_t>(n));
  for (int i = 0; i < n && reading.Going(i, n); ++i) {
    const double x = Widened(v[2 * i]), y = Widened(v[2 * i + 1]);
    bool use = std::isfinite(x) && std::isfinite(y);
    if (options.visibleOnly) use = use && x >= options.xmin && x <= options.xmax;
    const double sigma = !options.sigma.empty() ? options.sigma[i] : barred ? d.Errors().YSigma(i) : 1;
    if (!use) {
      ++p.skipped;
      continue;
    }
    if (!(std::isfinite(sigma) && sigma > 0)) {
      ++p.badSigma;
      continue;
    }
    p.x.push_back(x);
    p.y.push_back(y);
    if (!options.sigma.empty() || barred) p.w.push_back(1 / sigma);
  }
  if (control.Stopped()) return FitFailed(AnalysisCode::Stopped);
  FitReport report = LeastSquares(p, model, nullptr, start, control.Part(0.2, 1));
  if (report.code != AnalysisCode::Ok) return report;
  report.names = names;
  report.model = formula;
  report = Finish(std::move(report), model, p, DerivedName("Formula fit", d));
  if (report.code != AnalysisCode::Ok) return report;
  if (options.residuals) {
    report.residuals = NewPoints(static_cast<int>(p.x.size()), 2, DerivedName("Residuals", d));
    if (!report.residuals) return FitFailed(AnalysisCode::NoMemory);
    float* r = report.residuals->GetPoints();
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      r[2 * i] = static_cast<float>(p.x[i]);
      r[2 * i + 1] = static_cast<float>(p.y[i] - model(p.x[i], report.values.data()));
    }
    report.residuals->ComputeExtrema();
  }
  if (options.bands) {
    // f ± t · √(gᵀ C g): g the curve's gradient in the parameters (central differences), C
    // the covariance scaled by χ² / dof, t Student's 97.5 % point for dof.
    const std::size_t m = report.values.size();
    const int dof = report.points - static_cast<int>(m);
    if (dof < 1 || report.covariance.size() != m * m) return FitFailed(AnalysisCode::TooFewPoints);
    const double scale = report.chi2 / dof, t = gsl_cdf_tdist_Pinv(0.975, dof);
    report.upperBand = NewPoints(FIT_CURVE_POINTS, 2, DerivedName("Upper 95% band", d));
    report.lowerBand = NewPoints(FIT_CURVE_POINTS, 2, DerivedName("Lower 95% band", d));
    if (!report.upperBand || !report.lowerBand) return FitFailed(AnalysisCode::NoMemory);
    const float* curve = report.curve->GetPoints();
    std::vector<double> a = report.values, g(m);
    for (int i = 0; i < FIT_CURVE_POINTS; ++i) {
      const double x = curve[2 * i], f = model(x, report.values.data());
      for (std::size_t k = 0; k < m; ++k) {
        const double h = 1e-6 * std::max(std::fabs(report.values[k]), 1e-6);
        a[k] = report.values[k] + h;
        const double up = model(x, a.data());
        a[k] = report.values[k] - h;
        g[k] = (up - model(x, a.data())) / (2 * h);
        a[k] = report.values[k];
      }
      double variance = 0;
      for (std::size_t k = 0; k < m; ++k)
        for (std::size_t l = 0; l < m; ++l) variance += g[k] * report.covariance[k * m + l] * g[l];
      const double half = t * std::sqrt(std::max(variance * scale, 0.0));
      float* u = report.upperBand->GetPoints();
      float* w = report.lowerBand->GetPoints();
      u[2 * i] = w[2 * i] = static_cast<float>(x);
      u[2 * i + 1] = static_cast<float>(f + half);
      w[2 * i + 1] = static_cast<float>(f - half);
    }
    report.upperBand->ComputeExtrema();
    report.lowerBand->ComputeExtrema();
  }
  return report;
}

}  // namespace torven
