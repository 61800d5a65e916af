#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// The eight EXIF orientations: how the stored rows must be turned to show the picture as it
// was meant to be seen. 1 is upright; 2 mirrored; 3 turned half round; 4 flipped upside down;
// 5 mirrored along the main diagonal; 6 turned a quarter clockwise; 7 mirrored along the other
// diagonal; 8 turned a quarter anticlockwise. Any other value counts as 1.
inline bool IsExifOrientation(int orientation) {
  return orientation >= 1 && orientation <= 8;
}

// Whether showing the picture upright swaps its width and height (5 to 8).
inline bool OrientationSwapsAxes(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

// Places stored rows first..first+count-1 of a stored picture of width × height (whole pixels
// of `out`'s size, rows `stride` bytes apart, row `first` at `rows`) where `orientation` puts
// them in `out`, which already has the upright size, on the calling thread. Turning a picture a
// band of rows at a time while it is decoded means it is only ever held upright.
void OrientRows(const uint8_t* rows, size_t stride, int first, int count, int width, int height,
                int orientation, TBitmap& out);

// The picture turned upright as `orientation` says; the picture itself for 1 or no valid
// value. Works on every format whose pixels are whole bytes (8, 16, 24, 32 bits, palette kept);
// a picture of 1 or 4 bits is turned through 8 bits and back.
TBitmap OrientBitmap(TBitmap picture, int orientation);

}  // namespace pelora
