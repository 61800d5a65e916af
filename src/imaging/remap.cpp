/*
 * Builds a blank bitmap with another bitmap's pixel format, channel masks and palette, for a remap
 * to fill.
 */
#include "imaging/remap.h"

namespace pelora {

TBitmap MakeBitmapLike(const TBitmap& like, int width, int height) {
  TBitmap result(0, 0, like.PixelFormat());
  if (like.PixelFormat() == TPixelFormat::pfCustom) {
    result.SetCustomFormat(like.BitCount(), like.Masks());
  }
  if (like.BitCount() <= 8) result.SetPalette(like.Palette());
  result.SetSize(width, height);
  return result;
}

}  // namespace pelora
