#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// The 14-byte BITMAPFILEHEADER: "BM", the file size and the offset of the pixel bytes.
std::array<uint8_t, 14> BmpFileHeader(uint32_t file_size, uint32_t bits_offset);

// What the headers of a Windows bitmap file written by the program state.
struct TBmpHeaderFields {
  int32_t width = 0;
  int32_t height = 0;  // positive: the rows follow bottom row first
  uint16_t bit_count = 24;
  uint32_t size_image = 0;            // biSizeImage as written (0 is allowed for uncompressed rows)
  uint64_t pixel_bytes = 0;           // the bytes of rows that follow the headers
  uint32_t colours = 0;               // entries of the colour table
  std::span<const TRGBQuad> palette;  // its first entries; those past the palette are black
  std::span<const uint32_t> masks;    // red, green, blue: BI_BITFIELDS instead of a table
};

// BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER and the colour table (or the three masks), as
// the program starts every bitmap file and clipboard bitmap it writes.
std::vector<uint8_t> BmpHeaders(const TBmpHeaderFields& fields);

}  // namespace pelora
