#pragma once

#include <cstdint>

namespace pelora {

// BITMAPINFOHEADER, the 40-byte form every DIB header is read into.
struct TBitmapInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

// The sizes a DIB header may state: the OS/2 1.x core header, and the info header, whose longer
// V4 and V5 forms begin with the same 40 bytes.
inline constexpr uint32_t kDibCoreHeaderSize = 12;
inline constexpr uint32_t kDibInfoHeaderSize = 40;

// 2, 16 or 256 for 1, 4 or 8 bits per pixel; 0 for every other count.
uint32_t ColorsForBitCount(int bit_count);

// The fields of an info header from its first 40 bytes (little-endian), biSize as stored. What
// a longer header holds past them (masks, colour space) is left to the reader.
TBitmapInfoHeader ParseInfoHeader(const uint8_t* bytes);

// A core header (12 bytes: size, then width, height, planes and bit count as 16-bit unsigned
// numbers) in the 40-byte form: no compression, 96 dots per inch and the bit count's default
// colour count; biSize stays 12.
TBitmapInfoHeader ParseCoreHeader(const uint8_t* bytes);

}  // namespace pelora
