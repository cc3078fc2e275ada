// Least-squares fits of a dataset's curve with GSL: polynomials (linear least squares) and
// exponential, power, Gaussian and user-written models (Levenberg–Marquardt).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/AnalysisResult.h"

namespace torven {

enum class FitModel {
  Polynomial,   // y = a0 + a1 x + … + an xⁿ (linear: n = 1)
  Exponential,  // y = A exp(B x)
  Power,        // y = A x^B (points with x ≤ 0 left out)
  Gaussian,     // y = A exp(−(x − B)² / (2 C²))
};

// A model y = f(x; a): x and the parameters a[0] … a[m−1].
using ModelFunction = std::function<double(double x, const double* a)>;

constexpr int FIT_DEGREE_MAX = 10;
constexpr int FIT_CURVE_POINTS = 500;

struct FitReport {
  AnalysisCode code = AnalysisCode::Ok;
  std::string model;               // "y = A exp(B x)"
  std::vector<std::string> names;  // "a0", "a1", … or "A", "B", "C"
  std::vector<double> values;
  std::vector<double> errors;  // standard errors (from the covariance scaled by χ²/dof)
  // The parameters' covariance unscaled ((JᵀJ)⁻¹, row by row), and their correlations.
  std::vector<double> covariance;
  std::vector<double> correlation;
  double chi2 = 0;             // the sum of squared residuals
  double r2 = 0;               // 1 − χ² / Σ (y − ȳ)²
  int points = 0;              // the points fitted
  int skipped = 0;             // left out (missing values, x ≤ 0 for the power model)
  int badSigma = 0;            // left out of a weighted fit: σ ≤ 0 (or no number)
  // The fitted curve at FIT_CURVE_POINTS evenly spaced x over the points' range, named and
  // with the report as its header.
  std::unique_ptr<Dataset> curve;
  // When asked (FitOptions): the residuals at the fitted points, and the band's upper and
  // lower edges at the curve's x.
  std::unique_ptr<Dataset> residuals, upperBand, lowerBand;
  // The model, each parameter with its error, the correlations (with two parameters or
  // more), the reduced χ² and the degrees of freedom, then χ² and R², a line each.
  std::string Text() const;
};

// What a user formula's fit may do besides: fit only the points whose x lies in [xmin, xmax],
// weigh each point by 1/σ² (sigma: one σ a point, as many as the dataset has; without it,
// y's error bars when the dataset has them, as every fit does), and make the
// residuals (data − model) and the 95 % confidence band of the curve as datasets.
struct FitOptions {
  bool visibleOnly = false;
  double xmin = 0, xmax = 0;
  std::vector<double> sigma;
  bool residuals = false;
  bool bands = false;
};

// Each fit reports through control and stops when it says so (AnalysisCode::Stopped); an
// iterative fit reports only the reading of the points, then how many steps it has taken.
FitReport FitPolynomial(const Dataset& d, int degree, const WorkControl& control = {});
// A model other than the polynomial, from its start values (StartValues's when empty).
FitReport FitCurve(const Dataset& d, FitModel model, std::vector<double> start,
                   const WorkControl& control = {});
// A model of the user's (formula: how the report writes it) from one start value for each
// name, by Levenberg–Marquardt with a Jacobian from finite differences.
FitReport FitFormula(const Dataset& d, const ModelFunction& model, const std::string& formula,
                     const std::vector<std::string>& names, std::vector<double> start,
                     const WorkControl& control = {}, const FitOptions& options = {});
// Start values guessed from the data: a line through the logarithms for the exponential
// and power models; the highest point and the width at half its height for the Gaussian.
std::vector<double> StartValues(const Dataset& d, FitModel model);

}  // namespace torven
