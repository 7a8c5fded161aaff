#pragma once

#include <QImage>

#include <vector>

namespace kestio {

// The normalized taps of a Gaussian of `sigma` pixels over -3 sigma ... +3 sigma (at
// least the centre tap). A non-finite or non-positive sigma gives the single tap 1.
std::vector<float> gaussianTaps(double sigma);

// Blurs an 8-bit alpha picture (QImage::Format_Alpha8) in place, separably, with the
// taps above. Pixels beyond the picture count as transparent, as they do for a mask
// that was cut to its picture. Any thread; touches only the given picture.
void gaussianBlurAlpha(QImage &alpha8, double sigma);

} // namespace kestio
