/*
 * Reads the little-endian fields of a DIB header into TBitmapInfoHeader. The 40-byte info header
 * is read field by field, and the 12-byte core header is widened to the same form, with fixed
 * values for the fields it lacks.
 */
#include "platform/bitmap/dib_header.h"

#include "platform/bitmap/dib_format.h"

namespace pelora {

namespace {

constexpr int32_t kCoreResolution = 3780;  // 96 dots per inch in pixels per metre

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

uint32_t ColorsForBitCount(int bit_count) {
  switch (bit_count) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

TBitmapInfoHeader ParseInfoHeader(const uint8_t* bytes) {
  TBitmapInfoHeader h;
  h.biSize = Le32(bytes);
  // Width and height are read as signed, so a negative height (rows stored top-down) keeps its
  // sign.
  h.biWidth = static_cast<int32_t>(Le32(bytes + 4));
  h.biHeight = static_cast<int32_t>(Le32(bytes + 8));
  h.biPlanes = Le16(bytes + 12);
  h.biBitCount = Le16(bytes + 14);
  h.biCompression = Le32(bytes + 16);
  h.biSizeImage = Le32(bytes + 20);
  h.biXPelsPerMeter = static_cast<int32_t>(Le32(bytes + 24));
  h.biYPelsPerMeter = static_cast<int32_t>(Le32(bytes + 28));
  h.biClrUsed = Le32(bytes + 32);
  h.biClrImportant = Le32(bytes + 36);
  return h;
}

TBitmapInfoHeader ParseCoreHeader(const uint8_t* bytes) {
  TBitmapInfoHeader h;
  h.biSize = Le32(bytes);
  // Core width and height are 16-bit unsigned numbers, so they are never negative.
  h.biWidth = Le16(bytes + 4);
  h.biHeight = Le16(bytes + 6);
  h.biPlanes = Le16(bytes + 8);
  h.biBitCount = Le16(bytes + 10);
  h.biCompression = BI_RGB;
  h.biXPelsPerMeter = kCoreResolution;
  h.biYPelsPerMeter = kCoreResolution;
  // A core header states no colour count, so biClrUsed takes the bit count's full table (256 for 8
  // bits, 0 for 24), while biSizeImage and biClrImportant stay 0.
  h.biClrUsed = ColorsForBitCount(h.biBitCount);
  return h;
}

}  // namespace pelora
