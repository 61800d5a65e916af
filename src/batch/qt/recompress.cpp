/*
 * Sets a JPEG image's quality by rule and runs it through the preview round trip, returning the
 * written file, its figures and, when asked, metrics. ChooseQuality searches for the quality, by
 * file size through FindTargetQuality or by SSIM or butteraugli through FindSeenQuality, and
 * throws when no quality in 1..100 qualifies. RecompressJpeg keeps the decoded source before the
 * round trip replaces J's pixels, so the metrics compare against what was compressed.
 */
#include "batch/qt/recompress.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "imaging/seen_quality.h"
#include "platform/jpeg/target_quality.h"
#include "platform/stream/stream.h"

namespace pelora {
namespace {

std::string Decimal(double value, int decimals) {
  char text[64];
  // %.*f takes the precision as an argument, so Decimal(0.95, 6) gives 0.950000.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The quality the rule chooses for the picture J compresses.
int ChooseQuality(const TJPEGImage& j, const TBitmap& pixels, const TQualityRule& rule) {
  if (rule.kind == TQualityRule::Kind::kTargetSize) {
    return FoundQuality(FindTargetQuality(pixels, j.CompressSettings(), rule.bytes), 1, rule.bytes);
  }
  const bool ssim = rule.kind == TQualityRule::Kind::kTargetSsim;
  const TSeenQualityTarget target{
      ssim ? TSeenQualityTarget::Measure::kSsim : TSeenQualityTarget::Measure::kButteraugli,
      rule.figure};
  TJPEGDecodeSettings decode = j.DecodeSettings();
  decode.scale_denom = 1;  // the round trip reads its file back at full scale
  const TSeenQuality seen = FindSeenQuality(pixels, j.CompressSettings(), decode, target);
  // When no quality is found, seen.figure holds what quality 100 reached, and the message quotes
  // it.
  if (!seen.quality) {
    const std::string name = ssim ? "SSIM" : "butteraugli distance";
    throw std::runtime_error("no quality 1..100 gives an " + name + " of " +
                             (ssim ? "at least " : "at most ") + Decimal(rule.figure, 6) +
                             " (quality 100 gives " + Decimal(seen.figure, 6) + ")");
  }
  return *seen.quality;
}

}  // namespace

TRecompressed RecompressJpeg(TJPEGImage& j, const TQualityRule& rule, bool metrics,
                             bool butteraugli) {
  // The picture that goes into the compressor is kept for the figures: the round trip replaces
  // J's pixels with the rendition.
  j.DIBNeeded();
  const std::shared_ptr<const TBitmap> compressed = j.DecodedBitmap();
  // Read before the round trip and passed on to MeasureRendition.
  const bool full_scale = j.Scale() == TJPEGScale::jsFullSize;
  if (rule.kind != TQualityRule::Kind::kQuality) {
    j.SetCompressionQuality(static_cast<uint8_t>(ChooseQuality(j, *compressed, rule)));
  }
  TTemporaryJpeg temporary;
  TRecompressed out;
  out.figures = RunPreviewRoundTrip(j, temporary);
  const std::optional<std::string> file = temporary.Existing();
  // A negative size or a missing temporary file both mean the round trip left nothing to read
  // back.
  if (out.figures.size < 0 || !file) throw EStreamError("The temporary JPEG file cannot be found");
  if (metrics) out.metrics = MeasureRendition(*compressed, j.Bitmap(), full_scale, butteraugli);
  out.file = ReadWholeFile(*file);
  return out;
}

}  // namespace pelora
