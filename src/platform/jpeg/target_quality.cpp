#include "platform/jpeg/target_quality.h"

namespace pelora {

TTargetQuality FindTargetQuality(const TBitmap& picture, TJPEGCompressSettings settings,
                                 int64_t max_bytes) {
  // A 24-bit copy is made once here rather than in every compression.
  TBitmap converted;
  const TBitmap& pixels = picture.As24Bit(converted);
  TTargetQuality found;
  const auto size_at = [&](int quality) {
    settings.quality = static_cast<uint8_t>(quality);
    ++found.encodes;
    return static_cast<int64_t>(CompressJPEG(pixels, settings).size());
  };
  // Invariant: quality `fits` gives at most max_bytes (0: none known), `too_big` gives more
  // (101: none known).
  int fits = 0;
  int too_big = 101;
  int64_t fits_size = 0;
  int64_t smallest_tried = 0;
  while (too_big - fits > 1) {
    const int middle = (fits + too_big) / 2;
    const int64_t size = size_at(middle);
    if (size <= max_bytes) {
      fits = middle;
      fits_size = size;
    } else {
      too_big = middle;
      smallest_tried = size;
    }
  }
  if (fits > 0) {
    found.quality = fits;
    found.size = fits_size;
  } else {
    found.size = smallest_tried;
  }
  return found;
}

}  // namespace pelora
