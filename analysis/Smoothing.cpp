// Moving averages and Savitzky–Golay filters (their weights by least squares with GSL).
#include "analysis/Smoothing.h"

#include <gsl/gsl_linalg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace torven {

namespace {

// The weights w_k (k = 0 … window − 1) such that Σ w_k y_k is the value at position t of
// the polynomial of the order fitted by least squares to (k, y_k): w = J (JᵀJ)⁻¹ τ with
// τ = (1, t, t², …).
std::vector<double> Weights(int window, int order, double t) {
  QuietGsl();
  const int m = order + 1;
  // Positions scaled to [-1, 1] keep the normal equations well conditioned; the polynomials
  // of the order are the same either way.
  const double centre = (window - 1) / 2.0, scale = std::max(centre, 1.0);
  auto u = [&](double k) { return (k - centre) / scale; };
  gsl_matrix* normal = gsl_matrix_calloc(m, m);
  for (int k = 0; k < window; ++k)
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j)
        gsl_matrix_set(normal, i, j, gsl_matrix_get(normal, i, j) + std::pow(u(k), i + j));
  gsl_vector* tau = gsl_vector_alloc(m);
  gsl_vector* a = gsl_vector_alloc(m);
  for (int i = 0; i < m; ++i) gsl_vector_set(tau, i, std::pow(u(t), i));
  gsl_permutation* perm = gsl_permutation_alloc(m);
  int sign;
  gsl_linalg_LU_decomp(normal, perm, &sign);
  gsl_linalg_LU_solve(normal, perm, tau, a);
  std::vector<double> w(window);
  for (int k = 0; k < window; ++k)
    for (int i = 0; i < m; ++i) w[k] += gsl_vector_get(a, i) * std::pow(u(k), i);
  gsl_permutation_free(perm);
  gsl_vector_free(a);
  gsl_vector_free(tau);
  gsl_matrix_free(normal);
  return w;
}

}  // namespace

bool ParseSmoothRule(const std::string& text, SmoothRule& rule) {
  int window = 0, order = -1;
  char extra;
  const int n = std::sscanf(text.c_str(), " %d , %d %c", &window, &order, &extra);
  if (n < 1 || n > 2) return false;
  if (window < 1 || window % 2 == 0 || window > 100001) return false;
  if (n == 2 && (order < 0 || order >= window || order > 10)) return false;
  rule.window = window;
  rule.order = n == 2 ? order : -1;
  return true;
}

AnalysisResult Smooth(const Dataset& d, const SmoothRule& rule, const WorkControl& control) {
  if (d.GetDimension() != 2) return Failed(AnalysisCode::Complex);
  if (rule.window < 1 || rule.window % 2 == 0 || rule.order >= rule.window)
    return Failed(AnalysisCode::BadParameter);
  std::vector<double> x, y;
  const int skipped = CompletePoints(d, x, y, control.Part(0, 0.2));
  if (control.Stopped()) return Failed(AnalysisCode::Stopped);
  const int n = static_cast<int>(x.size());
  const int half = rule.window / 2;
  if (n == 0 || (rule.order >= 0 && n < rule.window)) return Failed(AnalysisCode::TooFewPoints);
  std::vector<double> out(n);
  // Each point costs a window's work: the stop is looked at every `every` points.
  const int every = std::max(1, 65536 / rule.window);
  const WorkControl filtering = control.Part(0.2, 0.8);
  auto stopped = [&](int i) { return i % every == 0 && !filtering.At(double(i) / n); };
  if (rule.order < 0) {
    for (int i = 0; i < n; ++i) {
      if (stopped(i)) return Failed(AnalysisCode::Stopped);
      const int from = std::max(0, i - half), to = std::min(n - 1, i + half);
      double sum = 0;
      for (int k = from; k <= to; ++k) sum += y[k];
      out[i] = sum / (to - from + 1);
    }
  } else {
    const std::vector<double> centre = Weights(rule.window, rule.order, half);
    for (int i = half; i < n - half; ++i) {
      if (stopped(i)) return Failed(AnalysisCode::Stopped);
      double v = 0;
      for (int k = 0; k < rule.window; ++k) v += centre[k] * y[i - half + k];
      out[i] = v;
    }
    // The ends: the first and the last window's polynomial at their positions.
    for (int t = 0; t < half; ++t) {
      if (control.Stopped()) return Failed(AnalysisCode::Stopped);
      const std::vector<double> w = Weights(rule.window, rule.order, t);
      const std::vector<double> wEnd = Weights(rule.window, rule.order, rule.window - 1 - t);
      double head = 0, tail = 0;
      for (int k = 0; k < rule.window; ++k) {
        head += w[k] * y[k];
        tail += wEnd[k] * y[n - rule.window + k];
      }
      out[t] = head;
      out[n - 1 - t] = tail;
    }
  }
  return FromColumns(DerivedName("Smooth", d), x, out, skipped);
}

}  // namespace torven
