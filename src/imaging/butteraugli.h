#pragma once

#include <stdexcept>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// Raised when the distance cannot be worked out: the library refused the pictures, or this
// build was made without a libjxl that offers its butteraugli interface.
class EButteraugliError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when this build can compute the butteraugli distance.
bool ButteraugliAvailable();

// The butteraugli distance (the largest value of the difference map) between two pictures of
// the same size, both read as 8-bit sRGB, through libjxl with the settings of its
// butteraugli_main tool: high-frequency asymmetry 1, intensity target 80 nits. Slow: several
// seconds for a 20-megapixel picture. Raises EPictureSizeMismatch for pictures of different
// sizes and EButteraugliError as said above.
double ButteraugliDistance(const TBitmap& reference, const TBitmap& distorted);

}  // namespace pelora
