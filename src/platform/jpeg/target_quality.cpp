#include "platform/jpeg/target_quality.h"

namespace pelora {

TTargetQuality FindHighestQualityWithin(int lowest, int highest, int64_t max_bytes,
                                        const std::function<int64_t(int quality)>& size_at) {
  TTargetQuality found;
  // Invariant: quality `fits` gives at most max_bytes (lowest - 1: none known), `too_big` gives
  // more (highest + 1: none known).
  int fits = lowest - 1;
  int too_big = highest + 1;
  int64_t fits_size = 0;
  int64_t smallest_tried = 0;
  while (too_big - fits > 1) {
    const int middle = fits + (too_big - fits) / 2;
    ++found.encodes;
    const int64_t size = size_at(middle);
    if (size <= max_bytes) {
      fits = middle;
      fits_size = size;
    } else {
      too_big = middle;
      smallest_tried = size;
    }
  }
  if (fits >= lowest) {
    found.quality = fits;
    found.size = fits_size;
  } else {
    found.size = smallest_tried;
  }
  return found;
}

TTargetQuality FindTargetQuality(const TBitmap& picture, TJPEGCompressSettings settings,
                                 int64_t max_bytes) {
  // A 24-bit copy is made once here rather than in every compression.
  TBitmap converted;
  const TBitmap& pixels = picture.As24Bit(converted);
  return FindHighestQualityWithin(1, 100, max_bytes, [&](int quality) {
    settings.quality = static_cast<uint8_t>(quality);
    return static_cast<int64_t>(CompressJPEG(pixels, settings).size());
  });
}

}  // namespace pelora
