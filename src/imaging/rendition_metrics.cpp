/*
 * Measures how a decoded rendition differs from the compressed picture: PSNR and SSIM from one
 * pass, then the butteraugli distance when asked.
 */
#include "imaging/rendition_metrics.h"

#include "imaging/butteraugli.h"
#include "imaging/metrics.h"
#include "platform/cancel.h"

namespace pelora {

TRenditionMetrics MeasureRendition(const TBitmap& compressed, const TBitmap& rendition,
                                   bool same_scale, bool with_butteraugli,
                                   const std::stop_token& stop) {
  TRenditionMetrics m;
  // Differing sizes return empty figures here rather than reaching the size check in PsnrAndSsim.
  if (!same_scale || compressed.Empty() || compressed.Width() != rendition.Width() ||
      compressed.Height() != rendition.Height()) {
    return m;
  }
  const TQualityFigures figures = PsnrAndSsim(compressed, rendition, stop);
  m.psnr = figures.psnr;
  m.ssim = figures.ssim;
  if (with_butteraugli) {
    ThrowIfStopped(stop);
    m.butteraugli = ButteraugliDistance(compressed, rendition);
    ThrowIfStopped(stop);
  }
  return m;
}

}  // namespace pelora
