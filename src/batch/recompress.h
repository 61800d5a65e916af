#pragma once

// One picture through a codec's round trip at a quality chosen by a rule: a number, a byte
// budget or a seen-quality target. `pelora-cli jpeg` runs it for one file and the batch for each
// of many, so both write the very file the program measures.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/rendition_metrics.h"
#include "picture/preview.h"
#include "platform/codec/codec.h"
#include "platform/jpeg/jpeg_image.h"

namespace pelora {

struct TQualityRule {
  enum class Kind {
    kQuality,            // J's own quality (held to 100 for the other codecs)
    kTargetSize,         // the highest quality whose file is at most `bytes`
    kTargetSsim,         // the lowest quality whose rendition has at least SSIM `figure`
    kTargetButteraugli,  // the lowest quality whose rendition is at most `figure` away
  };
  Kind kind = Kind::kQuality;
  int64_t bytes = 0;
  double figure = 0.0;
};

struct TRecompressed {
  std::vector<uint8_t> file;  // the bytes of the file the round trip wrote and read back
  TPreviewFigures figures;
  int quality = 0;            // the quality the file was coded at
  TRenditionMetrics metrics;  // empty unless asked for
};

// J has taken its source (TakePreviewSource). The rule chooses the quality; then the picture J
// compresses goes through the codec's round trip: for JPEG the preview's own (J's settings, J
// then holds the rendition), for the others the comparison's (CodecRoundTrip). The temporary
// file is gone afterwards. With `metrics` the rendition is measured against the picture that was
// coded (with `butteraugli` also by that distance). Raises std::runtime_error when no quality
// meets the rule, and what the round trip raises.
TRecompressed Recompress(TJPEGImage& j, TCodec codec, const TQualityRule& rule, bool metrics,
                         bool butteraugli);

// The JPEG round trip of a bitmap file taken a band of rows at a time, for work that needs neither
// picture whole: J's quality without figures, a 24-bit rendition decoded in one pass (no grey, 8
// bits or progressive display), and a file the own reader takes as its 24-bit rows stored
// (TBitmapFileRows). J gives the settings only (SetPreviewOptions). Gives what Recompress gives
// for J holding the file's picture, through the same temporary file; `decoded`, when not empty,
// gets the file the rendition's SaveToFile would write. Nullopt, having written nothing, when the
// file or the settings are not such; raises what the round trip raises.
std::optional<TRecompressed> RecompressBitmapRows(const TJPEGImage& j, const std::string& path,
                                                  const std::string& decoded);

}  // namespace pelora
