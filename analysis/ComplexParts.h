// The parts of a complex dataset's y, and complex datasets made of two real ones.
#pragma once

#include "analysis/AnalysisResult.h"

namespace torven {

enum class ComplexPart { Real, Imaginary, Magnitude, Phase };

// A real dataset of the part ("Real(Y) of A", …); a real dataset counts as complex with a
// zero imaginary part. The phase is in radians, atan2(im, re).
AnalysisResult TakePart(const Dataset& d, ComplexPart part);

// Conjugates a complex dataset's y in place.
AnalysisCode Conjugate(Dataset& d);

// A complex dataset with x and the real part from re, the imaginary part from the y of im
// point for point ("Complex of A and B"); both real, of the same point count.
AnalysisResult MakeComplex(const Dataset& re, const Dataset& im);

}  // namespace torven
