// Real and imaginary parts, magnitude, phase and conjugates.
#include "analysis/ComplexParts.h"

#include <cmath>

namespace torven {

// Extracts one real quantity from a dataset's y, conjugates y, or joins two real curves into a
// complex one. The points are interleaved floats: x and y for a real dataset, x, real and
// imaginary part for a complex one. TakePart and MakeComplex leave their inputs alone and return a
// new dataset, while Conjugate overwrites its argument. Extrema are computed after the last value
// is written.
AnalysisResult TakePart(const Dataset& d, ComplexPart part) {
  // Indexed by the enum's value, so the names must keep the order of ComplexPart.
  static const char* const kNames[] = {"Real(Y)", "Imag(Y)", "Magnitude", "Phase"};
  AnalysisResult r;
  const int n = d.GetPointCount(), k = d.GetDimension();
  r.made = NewPoints(n, 2, DerivedName(kNames[static_cast<int>(part)], d));
  if (!r.made) return Failed(AnalysisCode::NoMemory);
  const float* p = d.GetPoints();
  float* q = r.made->GetPoints();
  for (int i = 0; i < n; ++i) {
    // k is the stride as well as the kind. For a real y of -2 the magnitude is 2 and the phase π.
    const double re = p[k * i + 1], im = k == 3 ? p[k * i + 2] : 0.0;
    double v = re;
    switch (part) {
      case ComplexPart::Real:
        v = re;
        break;
      case ComplexPart::Imaginary:
        v = im;
        break;
      case ComplexPart::Magnitude:
        v = std::hypot(re, im);
        break;
      case ComplexPart::Phase:
        v = std::atan2(im, re);
        break;
    }
    q[2 * i] = p[k * i];
    q[2 * i + 1] = static_cast<float>(v);
  }
  r.made->ComputeExtrema();
  return r;
}

AnalysisCode Conjugate(Dataset& d) {
  if (d.GetDimension() != 3) return AnalysisCode::NotComplex;
  float* p = d.GetPoints();
  for (int i = 0; i < d.GetPointCount(); ++i) p[3 * i + 2] = -p[3 * i + 2];
  d.ComputeExtrema();
  return AnalysisCode::Ok;
}

AnalysisResult MakeComplex(const Dataset& re, const Dataset& im) {
  if (re.GetDimension() != 2 || im.GetDimension() != 2) return Failed(AnalysisCode::Complex);
  // Points are paired by index alone; the x values of im are neither compared nor kept.
  if (re.GetPointCount() != im.GetPointCount()) return Failed(AnalysisCode::SizesDiffer);
  const std::string name(
      CutText("Complex of " + re.GetName() + " and " + im.GetName(), DATASET_NAME_MAX));
  AnalysisResult r;
  r.made = NewPoints(re.GetPointCount(), 3, name);
  if (!r.made) return Failed(AnalysisCode::NoMemory);
  float* q = r.made->GetPoints();
  for (int i = 0; i < re.GetPointCount(); ++i) {
    q[3 * i] = re.GetPoints()[2 * i];
    q[3 * i + 1] = re.GetPoints()[2 * i + 1];
    q[3 * i + 2] = im.GetPoints()[2 * i + 1];
  }
  r.made->ComputeExtrema();
  return r;
}

}  // namespace torven
