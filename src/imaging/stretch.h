#pragma once

#include <optional>

#include "platform/bitmap/bitmap.h"
#include "platform/cancel.h"

namespace pelora {

// Each destination pixel (x, y) takes source pixel (trunc(x × W / a), trunc(y × H / b)); the
// result keeps the source's pixel format and palette. Nothing when empty or a or b is below 1.
std::optional<TBitmap> StretchBitmapNearest(const TBitmap& bitmap, int a, int b,
                                            const std::stop_token& stop = {});

// Each destination pixel is the exact mean, over the area it covers, of the bilinear surface
// through the source pixel centres; always 24 bits. Nothing when empty or a or b is below 1.
std::optional<TBitmap> StretchBitmapSmooth(const TBitmap& bitmap, int a, int b,
                                           const std::stop_token& stop = {});

}  // namespace pelora
