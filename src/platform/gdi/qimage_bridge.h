#pragma once

#include <QImage>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// A QImage showing the bitmap's pixels (palette formats become indexed images, 16-bit and
// device formats 32-bit RGB); the image owns a copy of the pixels, in pixel memory
// (platform/bitmap/pixel_block.h), so that a large picture shown again and again does not fault
// in fresh pages each time.
QImage ToQImage(const TBitmap& bitmap);
// The same of the top `rows` rows only (0 .. the bitmap's height).
QImage ToQImage(const TBitmap& bitmap, int rows);

// A 24-bit bitmap of the image's colours (alpha is composed over `background`, 0xRRGGBB).
TBitmap FromQImage(const QImage& image, uint32_t background = 0xFFFFFF);

}  // namespace pelora
