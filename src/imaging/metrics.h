#pragma once

#include <optional>
#include <stdexcept>

#include "platform/bitmap/bitmap.h"
#include "platform/cancel.h"

namespace pelora {

// Both figures look at `stop` between rows and raise ECancelled once a stop is asked for.

// Raised when two pictures to compare differ in width or height.
class EPictureSizeMismatch : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Both figures run on `threads` threads; 0 lets them choose (every core for a large picture,
// one for a small one). The figure is the same to the last bit for any number of threads.

// Peak signal-to-noise ratio in dB over the red, green and blue samples of two pictures of the
// same size (any pixel formats): 10 log10(255² / MSE), the squared errors averaged over all
// three channels. Identical pictures give +infinity.
double PeakSignalToNoiseRatio(const TBitmap& reference, const TBitmap& distorted,
                              const std::stop_token& stop = {}, int threads = 0);

// Structural similarity (Wang, Bovik, Sheikh, Simoncelli 2004) on luma
// Y = 0.299 R + 0.587 G + 0.114 B, with an 11 × 11 Gaussian window of sigma 1.5, K1 = 0.01,
// K2 = 0.03 and L = 255, averaged over every position where the window lies wholly inside the
// picture. Nothing when the picture is smaller than the window.
std::optional<double> StructuralSimilarity(const TBitmap& reference, const TBitmap& distorted,
                                           const std::stop_token& stop = {}, int threads = 0);

struct TQualityFigures {
  double psnr = 0.0;
  std::optional<double> ssim;
};

// Both figures above, each the same to the last bit as its own function gives, in one pass that
// reads every row of both pictures once for the two.
TQualityFigures PsnrAndSsim(const TBitmap& reference, const TBitmap& distorted,
                            const std::stop_token& stop = {}, int threads = 0);

}  // namespace pelora
