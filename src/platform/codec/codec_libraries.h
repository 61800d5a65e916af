#pragma once

// The glue between the pixels and each library, behind codec.h.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap/bitmap.h"
#include "platform/codec/codec.h"

namespace pelora {

// Pixels as the libraries take and give them: rows of red, green, blue (and alpha) bytes.
struct TRGBPixels {
  int width = 0;
  int height = 0;
  int channels = 3;  // 3, or 4 with alpha
  size_t row_bytes = 0;
  std::vector<uint8_t> bytes;
};

// A buffer for a decoder's output, sized only after the pixel guard has passed the size.
TRGBPixels NewRGBPixels(int64_t width, int64_t height, int channels, int64_t pixel_limit);
// The colours of a 24-bit bitmap as tight RGB rows.
TRGBPixels RGBOf(const TBitmap& picture24);
// A 24-bit bitmap of the pixels, alpha composed over white.
TBitmap BitmapOf(const TRGBPixels& pixels);

// `picture24` is a 24-bit bitmap; quality is 0..100.
std::vector<uint8_t> EncodeWebP(const TBitmap& picture24, int quality);
std::vector<uint8_t> EncodeAvif(const TBitmap& picture24, int quality);
std::vector<uint8_t> EncodeJxl(const TBitmap& picture24, int quality);

// Pictures of more than `pixel_limit` pixels are refused before any pixel is decoded.
TBitmap DecodeWebP(const uint8_t* data, size_t size, int64_t pixel_limit);
TBitmap DecodeAvif(const uint8_t* data, size_t size, int64_t pixel_limit);
// libjxl turns the picture upright itself unless `keep_orientation`; it gives sRGB where the
// file lets it choose (pictures coded in its own XYB space), otherwise the pixels in the file's
// colours, whose profile then goes to `pixel_profile` (left empty for sRGB).
TBitmap DecodeJxl(const uint8_t* data, size_t size, int64_t pixel_limit,
                  bool keep_orientation = false, std::vector<uint8_t>* pixel_profile = nullptr);

// What a file carries for its showing: EXIF, ICC and XMP (the profile the pixels are in) and
// the orientation; a damaged file has none.
TSourceFacts WebPFacts(const uint8_t* data, size_t size);
TSourceFacts AvifFacts(const uint8_t* data, size_t size);
TSourceFacts JxlFacts(const uint8_t* data, size_t size);

}  // namespace pelora
