#pragma once

#include <functional>
#include <optional>

#include "platform/bitmap/bitmap.h"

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
  // The lowest quality whose rendition reaches the target; nothing when even the highest does
  // not.
  std::optional<int> quality;
  double figure = 0.0;  // the measure at that quality (at the highest when none reaches it)
  int encodes = 0;      // renditions (each coded, decoded and measured) the search took
};

// The rendition of the picture at a quality: coded and decoded again.
using TRenditionAt = std::function<TBitmap(int quality)>;

// Finds the quality of lowest..highest for a seen-quality target by halving the range, as the
// byte budget search does: each trial makes the rendition at a quality and measures it against
// the picture. A picture smaller than the similarity window has no SSIM and reaches no SSIM
// target.
TSeenQuality FindSeenQuality(const TBitmap& picture, const TSeenQualityTarget& target, int lowest,
                             int highest, const TRenditionAt& rendition_at);

}  // namespace pelora
