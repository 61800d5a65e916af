#include "imaging/seen_quality.h"

#include "imaging/butteraugli.h"
#include "imaging/metrics.h"
#include "platform/jpeg/target_quality.h"

namespace pelora {

TSeenQuality FindSeenQuality(const TBitmap& picture, TJPEGCompressSettings settings,
                             const TJPEGDecodeSettings& decode, const TSeenQualityTarget& target) {
  TBitmap converted;
  const TBitmap& pixels = picture.As24Bit(converted);
  const auto measure = [&](const TBitmap& rendition) -> std::optional<double> {
    if (target.measure == TSeenQualityTarget::Measure::kSsim) {
      return StructuralSimilarity(pixels, rendition);
    }
    return ButteraugliDistance(pixels, rendition);
  };
  double reached = 0.0;
  double missed = 0.0;
  const TQualityBoundary boundary = HalveQualityRange(1, 100, TQualityEnd::kHigh, [&](int quality) {
    settings.quality = static_cast<uint8_t>(quality);
    const std::vector<uint8_t> bytes = CompressJPEG(pixels, settings);
    const std::optional<double> value =
        measure(DecodeJPEG(bytes.data(), bytes.size(), decode).picture);
    const bool reaches = value && target.ReachedBy(*value);
    (reaches ? reached : missed) = value.value_or(0.0);
    return reaches;
  });
  TSeenQuality found;
  found.quality = boundary.quality;
  found.figure = boundary.quality ? reached : missed;
  found.encodes = boundary.trials;
  return found;
}

}  // namespace pelora
