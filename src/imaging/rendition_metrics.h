#pragma once

#include <optional>
#include <stop_token>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// The quality figures of one preview: what the round trip did to the picture it compressed.
// Each figure is empty when it cannot be given (pictures of different sizes, a picture smaller
// than the similarity window, butteraugli not asked for).
struct TRenditionMetrics {
  std::optional<double> psnr;
  std::optional<double> ssim;
  std::optional<double> butteraugli;
};

// Compares the compressed picture with its rendition. `same_scale` is false when the rendition
// was decoded at another scale than the source, which leaves every figure empty. Raises
// ECancelled once `stop` is asked for.
TRenditionMetrics MeasureRendition(const TBitmap& compressed, const TBitmap& rendition,
                                   bool same_scale, bool with_butteraugli,
                                   const std::stop_token& stop = {});

}  // namespace pelora
