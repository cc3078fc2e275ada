// Fourier transforms of datasets with FFTW.
#pragma once

#include "analysis/AnalysisResult.h"

namespace torven {

// Whether x is evenly spaced: every step within a thousandth of the mean step (or of the
// float resolution of x), all of one sign and none zero.
bool EvenlySpaced(const Dataset& d);

// The points resampled by linear interpolation to the same count evenly spaced from the
// first x to the last ("Resampled A"); x must strictly increase.
AnalysisResult ResampleEvenly(const Dataset& d, const WorkControl& control = {});

// The discrete Fourier transform X_k = Σ y_j e^(−2πi jk/n) of a real or complex dataset with
// evenly spaced x, as a complex dataset "FFT of A" whose x is the frequency k / (n·dx). A
// stop through control takes effect before and after FFTW's own transform, not within it.
AnalysisResult ForwardFft(const Dataset& d, const WorkControl& control = {});

// The inverse y_j = (1/n) Σ X_k e^(2πi jk/n) of a complex dataset with evenly spaced x (the
// frequency), as a complex dataset "Inverse FFT of A" whose x is j / (n·df).
AnalysisResult InverseFft(const Dataset& d, const WorkControl& control = {});

// |X_k| (Magnitude) or |X_k|² (Power) for the frequencies k = 0 … n/2, as a real dataset
// "Magnitude spectrum of A" or "Power spectrum of A".
AnalysisResult AmplitudeSpectrum(const Dataset& d, bool power,
                                 const WorkControl& control = {});

}  // namespace torven
