#pragma once

#include <optional>

#include "platform/jpeg/jpeg_codec.h"

namespace pelora {

// A floor on how the rendition looks next to the picture: SSIM at least the figure, or a
// butteraugli distance at most the figure.
struct TSeenQualityTarget {
  enum class Measure { kSsim, kButteraugli };
  Measure measure = Measure::kSsim;
  double figure = 0.0;

  bool ReachedBy(double value) const {
    return measure == Measure::kSsim ? value >= figure : value <= figure;
  }
};

struct TSeenQuality {
  // The lowest quality 1..100 whose rendition reaches the target; nothing when even quality 100
  // does not.
  std::optional<int> quality;
  double figure = 0.0;  // the measure at that quality (at quality 100 when none reaches it)
  int encodes = 0;      // compressions (each with its decoding and measuring) the search took
};

// Finds the quality for a seen-quality target by halving the range 1..100, as the byte budget
// search does: each trial compresses the picture with `settings` at a quality, decodes the bytes
// as `decode` says and measures the rendition against the picture. A picture smaller than the
// similarity window has no SSIM and reaches no SSIM target.
TSeenQuality FindSeenQuality(const TBitmap& picture, TJPEGCompressSettings settings,
                             const TJPEGDecodeSettings& decode, const TSeenQualityTarget& target);

}  // namespace pelora
