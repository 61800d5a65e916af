#pragma once

#include <optional>

#include "platform/bitmap/bitmap.h"
#include "platform/cancel.h"

namespace pelora {

// The fisheye lens: the disc around (cx, cy) (source pixels) fills a width × height picture
// (the source's size for values below 1), magnified near the centre, black outside the disc.
std::optional<TBitmap> FisheyeBitmap(const TBitmap& bitmap, int cx, int cy, int width, int height,
                                     const std::stop_token& stop = {});

}  // namespace pelora
