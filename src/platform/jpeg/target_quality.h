#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/jpeg/jpeg_codec.h"

namespace pelora {

struct TTargetQuality {
  // The highest quality whose file is at most the budget; nothing when even the lowest quality
  // is larger.
  std::optional<int> quality;
  int64_t size = 0;  // the file size at that quality (at the lowest when nothing fits)
  int encodes = 0;   // compressions the search took
};

// The search every codec's byte budget goes through: halves the range lowest..highest for the
// highest quality whose size, as `size_at` gives it, is at most `max_bytes`, so the next quality
// up gives more (or it is `highest`). The size is taken to grow with the quality.
TTargetQuality FindHighestQualityWithin(int lowest, int highest, int64_t max_bytes,
                                        const std::function<int64_t(int quality)>& size_at);

// Finds the quality for a byte budget by halving the range 1..100, so it takes about
// log2(100) compressions. The quality found gives at most `max_bytes` and the next quality up
// gives more (or it is 100). Every other setting is taken from `settings`.
TTargetQuality FindTargetQuality(const TBitmap& picture, TJPEGCompressSettings settings,
                                 int64_t max_bytes);

}  // namespace pelora
