/*
 * Searches a quality range for the lowest quality whose coded and decoded rendition meets an SSIM
 * or butteraugli target, letting HalveQualityRange pick the trials. The search keeps the figure of
 * the latest trial that passed and of the latest that failed.
 */
#include "imaging/seen_quality.h"

#include "imaging/butteraugli.h"
#include "imaging/metrics.h"
#include "platform/jpeg/target_quality.h"

namespace pelora {

TSeenQuality FindSeenQuality(const TBitmap& picture, const TSeenQualityTarget& target, int lowest,
                             int highest, const TRenditionAt& rendition_at) {
  const auto measure = [&](const TBitmap& rendition) -> std::optional<double> {
    if (target.measure == TSeenQualityTarget::Measure::kSsim) {
      return StructuralSimilarity(picture, rendition);
    }
    return ButteraugliDistance(picture, rendition);
  };
  // A rendition with no measure counts as a miss, recorded as 0.
  double reached = 0.0;
  double missed = 0.0;
  const TQualityBoundary boundary =
      HalveQualityRange(lowest, highest, TQualityEnd::kHigh, [&](int quality) {
        const std::optional<double> value = measure(rendition_at(quality));
        const bool reaches = value && target.ReachedBy(*value);
        (reaches ? reached : missed) = value.value_or(0.0);
        return reaches;
      });
  TSeenQuality found;
  found.quality = boundary.quality;
  // Gives the figure of the last trial that reached the target, or else of the last trial that
  // missed it.
  found.figure = boundary.quality ? reached : missed;
  found.encodes = boundary.trials;
  return found;
}

}  // namespace pelora
