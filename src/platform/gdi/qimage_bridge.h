#pragma once

#include <QImage>
#include <memory>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// A QImage showing the bitmap's pixels (palette formats become indexed images, 16-bit and
// device formats 32-bit RGB); the image owns a copy of the pixels, in pixel memory
// (platform/bitmap/pixel_block.h), so that a large picture shown again and again does not fault
// in fresh pages each time.
QImage ToQImage(const TBitmap& bitmap);
// The same of the top `rows` rows only (0 .. the bitmap's height).
QImage ToQImage(const TBitmap& bitmap, int rows);
// An image of the top `rows` rows in ToQImage's format and palette, its pixels not yet set:
// CopyRowsToImage fills them, a few rows at a time for a picture still coming.
QImage RowsImageFor(const TBitmap& bitmap, int rows);
// Converts rows [first, last) of the bitmap into the same rows of an image RowsImageFor made for
// it (rows beyond either are left alone).
void CopyRowsToImage(const TBitmap& bitmap, int first, int last, QImage& image);
// The same for the pixels of `part` only (the whole bytes that hold them, for 1-bit rows).
void CopyPartToImage(const TBitmap& bitmap, const QRect& part, QImage& image);
// The pixels of a bitmap that nobody changes in place (a decoded picture, shared), shown
// without a copy where ToQImage would copy them as they are (palette and 24-bit rows); the image
// keeps the bitmap alive. Other formats are converted as ToQImage does.
QImage SharedQImage(std::shared_ptr<const TBitmap> bitmap);

// A 24-bit bitmap of the image's colours (alpha is composed over `background`, 0xRRGGBB).
TBitmap FromQImage(const QImage& image, uint32_t background = 0xFFFFFF);

}  // namespace pelora
