#pragma once

#include <QImage>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// A QImage showing the bitmap's pixels (palette formats become indexed images, 16-bit and
// device formats 32-bit RGB); the image owns a copy of the pixels.
QImage ToQImage(const TBitmap& bitmap);

// A 24-bit bitmap of the image's colours (alpha is composed over `background`, 0xRRGGBB).
TBitmap FromQImage(const QImage& image, uint32_t background = 0xFFFFFF);

}  // namespace pelora
