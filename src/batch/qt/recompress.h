#pragma once

// One picture through the program's JPEG round trip at a quality chosen by a rule: a number, a
// byte budget or a seen-quality target. `pelora-cli jpeg` runs it for one file and the batch for
// each of many, so both write the very file the program measures.

#include <cstdint>
#include <vector>

#include "imaging/rendition_metrics.h"
#include "picture/qt/preview.h"
#include "platform/jpeg/jpeg_image.h"

namespace pelora {

struct TQualityRule {
  enum class Kind {
    kQuality,            // J's own quality
    kTargetSize,         // the highest quality whose file is at most `bytes`
    kTargetSsim,         // the lowest quality whose rendition has at least SSIM `figure`
    kTargetButteraugli,  // the lowest quality whose rendition is at most `figure` away
  };
  Kind kind = Kind::kQuality;
  int64_t bytes = 0;
  double figure = 0.0;
};

struct TRecompressed {
  std::vector<uint8_t> file;  // the bytes of the JPEG file the round trip wrote and read back
  TPreviewFigures figures;
  TRenditionMetrics metrics;  // empty unless asked for
};

// J has taken its source (TakePreviewSource). The rule sets J's quality, then the round trip
// runs through the temporary file, whose bytes come back and which is gone afterwards. With
// `metrics` the rendition is measured against the picture that went into the compressor (with
// `butteraugli` also by that distance). Raises std::runtime_error when no quality 1..100 meets
// the rule, and what the round trip raises.
TRecompressed RecompressJpeg(TJPEGImage& j, const TQualityRule& rule, bool metrics,
                             bool butteraugli);

}  // namespace pelora
