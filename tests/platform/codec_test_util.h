#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "platform/bitmap/bitmap.h"
#include "platform/codec/codec.h"

namespace pelora::testing {

// What the codec's reference decoder (djpeg, dwebp, avifdec, djxl) renders from `file`, by way of
// files in `dir`.
TBitmap ReferenceRendition(const TempDir& dir, TCodec codec, const std::string& file);

// What `cwebp -q quality` writes for the same pixels, by way of files in `dir`.
std::vector<uint8_t> CwebpBytes(const TempDir& dir, const TBitmap& pixels, int quality);

}  // namespace pelora::testing
