#pragma once

#include "platform/bitmap/bitmap.h"

namespace pelora {

// Each channel's error is multiplied by this before it is coloured, so that the errors of a
// quality-90 rendition (a few levels) show as clear reds.
inline constexpr int kDifferenceGain = 10;

// Where two pictures of the same size differ, as a 24-bit heat map: black where they are
// identical, then red, yellow and white as the largest channel error of the pixel, multiplied
// by kDifferenceGain, grows. Raises EPictureSizeMismatch for pictures of different sizes.
TBitmap DifferenceHeatMap(const TBitmap& reference, const TBitmap& distorted);

}  // namespace pelora
