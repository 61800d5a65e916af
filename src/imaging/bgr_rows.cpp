/*
 * Gives the rows of a picture as blue, green, red bytes, choosing the route once in the
 * constructor. An 8-bit picture keeps its palette, and Row expands each requested span into one
 * reused buffer. Any other picture is read through ReadableByRows, whose result picture_ points
 * at. Prefetch asks for exactly the bytes Row reads, one or three bytes a pixel.
 */
#include "imaging/bgr_rows.h"

namespace pelora {

TBgrRows::TBgrRows(const TBitmap& picture) : picture_(&picture) {
  if (picture.BitCount() == 8) {
    palette_ = picture.Palette();
    // Padding to 256 entries lets any index byte read an entry, even when the table is shorter.
    palette_.resize(256);
    row_.resize(static_cast<size_t>(picture.Width()) * 3);
  } else {
    picture_ = &ReadableByRows(picture, converted_);
  }
}

const TBitmap& ReadableByRows(const TBitmap& picture, TBitmap& converted) {
  return picture.BitCount() == 8 ? picture : picture.As24Bit(converted);
}

const uint8_t* TBgrRows::Row(int y, int x0, int count) {
  if (palette_.empty()) return picture_->ScanLine(y) + 3 * static_cast<size_t>(x0);
  const uint8_t* in = picture_->ScanLine(y) + x0;
  uint8_t* out = row_.data();
  for (int x = 0; x < count; ++x, out += 3) {
    const TRGBQuad c = palette_[in[x]];
    out[0] = c.rgbBlue;
    out[1] = c.rgbGreen;
    out[2] = c.rgbRed;
  }
  return row_.data();
}

void TBgrRows::Prefetch(int y, int x0, int count) const {
  constexpr size_t kLine = 64;
  const size_t pixel_bytes = palette_.empty() ? 3 : 1;
  const uint8_t* first = picture_->ScanLine(y) + pixel_bytes * static_cast<size_t>(x0);
  const size_t bytes = pixel_bytes * static_cast<size_t>(count);
  if (bytes == 0) return;
  for (size_t at = 0; at < bytes; at += kLine) __builtin_prefetch(first + at, 0, 1);
  __builtin_prefetch(first + bytes - 1, 0, 1);
}

}  // namespace pelora
