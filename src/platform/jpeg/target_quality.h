#pragma once

#include <cstdint>
#include <optional>

#include "platform/jpeg/jpeg_codec.h"

namespace pelora {

struct TTargetQuality {
  // The highest quality 1..100 whose file is at most the budget; nothing when even quality 1
  // is larger.
  std::optional<int> quality;
  int64_t size = 0;  // the file size at that quality (at quality 1 when nothing fits)
  int encodes = 0;   // compressions the search took
};

// Finds the quality for a byte budget by halving the range 1..100, so it takes about
// log2(100) compressions. The quality found gives at most `max_bytes` and the next quality up
// gives more (or it is 100). Every other setting is taken from `settings`.
TTargetQuality FindTargetQuality(const TBitmap& picture, TJPEGCompressSettings settings,
                                 int64_t max_bytes);

}  // namespace pelora
