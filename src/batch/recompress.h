#pragma once

// One picture through a codec's round trip at a quality chosen by a rule: a number, a byte
// budget or a seen-quality target. `pelora-cli jpeg` runs it for one file and the batch for each
// of many, so both write the very file the program measures.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/rendition_metrics.h"
#include "picture/bitmap_load.h"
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

// The rows of a bitmap file for the JPEG round trip a band of rows at a time, which needs
// neither picture whole: J's settings (SetPreviewOptions) ask for a 24-bit rendition in one pass
// (no grey, 8 bits or progressive display) and the path is a 24-bit bitmap file the own reader
// takes row for row (TBitmapFileRows). Nullopt otherwise.
std::optional<TBitmapFileRows> BitmapRowsForRoundTrip(const TJPEGImage& j, const std::string& path);

// That round trip at J's quality, without figures: gives what Recompress gives for J holding the
// file's picture, through the same temporary file, and writes into `decoded` (when given) the
// file the rendition's SaveToFile would write. Raises what the round trip raises.
TRecompressed RecompressBitmapRows(const TJPEGImage& j, TBitmapFileRows& rows, TStream* decoded);

}  // namespace pelora
