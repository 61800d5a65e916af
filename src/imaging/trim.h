#pragma once

#include <optional>

#include "platform/bitmap/bitmap.h"

namespace pelora {

struct TPixelPoint {
  int x = 0;
  int y = 0;
};

// Cuts the rectangle between two corner pixels out of a picture, in its own pixel format and
// palette. Rows are copied as whole bytes, so a 1-bit cut widens to whole bytes and a 4-bit
// cut to whole pairs of pixels (never past the right edge). Corners past the last row or
// column are limited to it. A device-dependent or custom-format picture comes out with 24 bits
// per pixel. Nothing for an empty picture or when no whole byte remains.
std::optional<TBitmap> TrimBitmap(const TBitmap& bitmap, TPixelPoint first, TPixelPoint second);

}  // namespace pelora
