/*
 * Builds the bytes that start a Windows bitmap file: the 14-byte file header, then the 40-byte
 * info header and either three masks or a colour table, all little-endian. BmpHeaders works out
 * the pixel offset and the file size from the fields, then calls BmpFileHeader for the first 14
 * bytes.
 */
#include "platform/bitmap/bmp_header.h"

#include "platform/bitmap/dib_format.h"

namespace pelora {

namespace {

// Appends the low `bytes` bytes of value, least significant first.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::array<uint8_t, 14> BmpFileHeader(uint32_t file_size, uint32_t bits_offset) {
  // The bytes not set below stay zero, which are the two reserved words at offsets 6 to 9.
  std::array<uint8_t, 14> head{'B', 'M'};
  for (int i = 0; i < 4; ++i) {
    head[2 + i] = static_cast<uint8_t>(file_size >> (8 * i));
    head[10 + i] = static_cast<uint8_t>(bits_offset >> (8 * i));
  }
  return head;
}

std::vector<uint8_t> BmpHeaders(const TBmpHeaderFields& f) {
  const bool bitfields = !f.masks.empty();
  const uint32_t colors = bitfields ? 0 : f.colours;
  // Masks take 4 bytes each (12 for three) and biClrUsed is written as 0; otherwise each colour
  // takes 4 bytes, so 256 colours give 1024 bytes and an offset of 1078.
  const uint32_t table = bitfields ? 4 * static_cast<uint32_t>(f.masks.size()) : 4 * colors;
  const uint32_t offset = 14 + 40 + table;
  const std::array<uint8_t, 14> file =
      BmpFileHeader(static_cast<uint32_t>(offset + f.pixel_bytes), offset);
  std::vector<uint8_t> head(file.begin(), file.end());
  head.reserve(offset);
  PutLe(head, 40, 4);
  PutLe(head, static_cast<uint32_t>(f.width), 4);
  PutLe(head, static_cast<uint32_t>(f.height), 4);
  PutLe(head, 1, 2);
  PutLe(head, f.bit_count, 2);
  PutLe(head, bitfields ? BI_BITFIELDS : BI_RGB, 4);
  PutLe(head, f.size_image, 4);
  // Both resolutions and biClrImportant are written as 0.
  PutLe(head, 0, 4);
  PutLe(head, 0, 4);
  PutLe(head, colors, 4);
  PutLe(head, 0, 4);
  for (const uint32_t m : f.masks) PutLe(head, m, 4);
  if (!bitfields) {
    for (uint32_t i = 0; i < colors; ++i) {
      const TRGBQuad c = i < f.palette.size() ? f.palette[i] : TRGBQuad{};
      // The fourth byte of each entry is written as 0, whatever rgbReserved holds.
      head.insert(head.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed, 0});
    }
  }
  return head;
}

}  // namespace pelora
