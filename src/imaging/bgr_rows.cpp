#include "imaging/bgr_rows.h"

namespace pelora {

TBgrRows::TBgrRows(const TBitmap& picture) : picture_(&picture) {
  if (picture.BitCount() == 8) {
    palette_ = picture.Palette();
    palette_.resize(256);
    row_.resize(static_cast<size_t>(picture.Width()) * 3);
  } else {
    picture_ = &picture.As24Bit(converted_);
  }
}

const uint8_t* TBgrRows::Row(int y) {
  if (palette_.empty()) return picture_->ScanLine(y);
  const uint8_t* in = picture_->ScanLine(y);
  uint8_t* out = row_.data();
  for (int x = 0; x < picture_->Width(); ++x, out += 3) {
    const TRGBQuad c = palette_[in[x]];
    out[0] = c.rgbBlue;
    out[1] = c.rgbGreen;
    out[2] = c.rgbRed;
  }
  return row_.data();
}

}  // namespace pelora
