#include "imaging/rendition_metrics.h"

#include "imaging/butteraugli.h"
#include "imaging/metrics.h"
#include "platform/cancel.h"

namespace pelora {

TRenditionMetrics MeasureRendition(const TBitmap& compressed, const TBitmap& rendition,
                                   bool same_scale, bool with_butteraugli,
                                   const std::stop_token& stop) {
  TRenditionMetrics m;
  if (!same_scale || compressed.Empty() || compressed.Width() != rendition.Width() ||
      compressed.Height() != rendition.Height()) {
    return m;
  }
  m.psnr = PeakSignalToNoiseRatio(compressed, rendition, stop);
  m.ssim = StructuralSimilarity(compressed, rendition, stop);
  if (with_butteraugli) {
    ThrowIfStopped(stop);
    m.butteraugli = ButteraugliDistance(compressed, rendition);
    ThrowIfStopped(stop);
  }
  return m;
}

}  // namespace pelora
