#include "imaging/rendition_metrics.h"

#include "imaging/butteraugli.h"
#include "imaging/metrics.h"

namespace pelora {

TRenditionMetrics MeasureRendition(const TBitmap& compressed, const TBitmap& rendition,
                                   bool same_scale, bool with_butteraugli) {
  TRenditionMetrics m;
  if (!same_scale || compressed.Empty() || compressed.Width() != rendition.Width() ||
      compressed.Height() != rendition.Height()) {
    return m;
  }
  m.psnr = PeakSignalToNoiseRatio(compressed, rendition);
  m.ssim = StructuralSimilarity(compressed, rendition);
  if (with_butteraugli) m.butteraugli = ButteraugliDistance(compressed, rendition);
  return m;
}

}  // namespace pelora
