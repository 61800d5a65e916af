/*
 * Decodes a device-independent bitmap, given its header and colour table apart from its pixel bits
 * or packed together, into top-down rows of 0xAARRGGBB pixels, keeping JPEG and PNG data unread.
 * ReadHeader validates the header, then DecodeDib checks the compression, bit depth, size and
 * length of the bits before any pixel memory is taken. It then builds a colour table of two to the
 * bit depth entries, so that every index a pixel or run can hold is in range, and passes it to
 * either the run-length walker or the row decoder. DecodePackedDib only finds where the bits begin
 * and then hands over to DecodeDib.
 */
#include "platform/metafile/format/dib.h"

#include <algorithm>
#include <array>

#include "platform/bitmap/bitmap.h"
#include "platform/bitmap/channel_scale.h"
#include "platform/bitmap/dib_header.h"
#include "platform/bitmap/run_length.h"
#include "platform/input_limits.h"

namespace pelora {

namespace {

// A DIB's header in the 40-byte form, with what this decoder takes from around it.
struct TDibHeader {
  TBitmapInfoHeader info;           // biSize as stored: 12, 40 or a V4/V5 size
  std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
  size_t table_offset = 0;          // where the colour table starts in `info`
  int table_entries = 0;
  int entry_size = 4;
};

// Reads the header at the start of `bytes`.
TDibHeader ReadHeader(std::span<const uint8_t> bytes, TDibColors colors) {
  TMetaReader r(bytes);
  TDibHeader h;
  TBitmapInfoHeader& info = h.info;
  const uint32_t size = r.U32();
  // Only the 12-byte core header or a header of at least 40 bytes is accepted; larger sizes are
  // read through their 40-byte part.
  if (size != kDibCoreHeaderSize && size < kDibInfoHeaderSize)
    throw EMetafileError("Unsupported DIB header");
  if (size > r.Size()) throw EMetafileError("DIB header beyond the record");
  if (size == kDibCoreHeaderSize) {
    info = ParseCoreHeader(bytes.data());
    // A core header's colour table has 3-byte entries with no reserved byte.
    h.entry_size = 3;
  } else {
    info = ParseInfoHeader(bytes.data());
    if (info.biCompression == BI_BITFIELDS) {
      r.Seek(kDibInfoHeaderSize);
      h.masks[0] = r.U32();
      h.masks[1] = r.U32();
      h.masks[2] = r.U32();
      // A header of 56 bytes or more also holds an alpha mask.
      if (size >= 56) h.masks[3] = r.U32();
    }
  }
  h.table_offset = size;
  // In a 40-byte header with BI_BITFIELDS the three masks follow the header.
  if (size == kDibInfoHeaderSize && info.biCompression == BI_BITFIELDS) h.table_offset += 12;
  // INT32_MIN is refused because its height could not be negated in DecodeDib.
  if (info.biWidth <= 0 || info.biHeight == 0 || info.biHeight == INT32_MIN)
    throw EMetafileError("DIB has no pixels");
  if (info.biBitCount <= 8 && info.biBitCount > 0) {
    uint32_t max = 1u << info.biBitCount;
    // biClrUsed of 0 means the full table, 16 entries for 4 bits; a larger count is capped, so 300
    // at 8 bits gives 256.
    h.table_entries = static_cast<int>(info.biClrUsed == 0 ? max : std::min(info.biClrUsed, max));
  }
  // Palette indices are 16-bit entries, whatever the header's form.
  if (colors == TDibColors::kPaletteIndices) h.entry_size = 2;
  return h;
}

std::vector<uint32_t> ReadColorTable(std::span<const uint8_t> info, const TDibHeader& h,
                                     TDibColors colors, std::span<const uint32_t> palette) {
  if (h.info.biBitCount > 8) return {};
  // The table always has two to the bit depth entries, so any pixel index is in range even when
  // fewer entries are stored.
  std::vector<uint32_t> table(static_cast<size_t>(1) << h.info.biBitCount, 0xFF000000);
  TMetaReader r(info);
  // The seek is clamped, so a table offset past the header leaves no entries to read.
  r.Seek(std::min(h.table_offset, info.size()));
  // A short colour table is tolerated: the missing entries stay black, as GDI leaves them.
  int available = static_cast<int>(r.Remaining() / static_cast<size_t>(h.entry_size));
  int n = std::min(h.table_entries, available);
  for (int i = 0; i < n; ++i) {
    if (colors == TDibColors::kPaletteIndices) {
      uint16_t index = r.U16();
      // An index outside the logical palette gives colour 0, which becomes opaque black.
      uint32_t c = index < palette.size() ? palette[index] : 0;
      // Palette entries are 0x00BBGGRR; pixels are 0xAARRGGBB.
      table[static_cast<size_t>(i)] =
          0xFF000000 | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    } else {
      uint8_t b = r.U8(), g = r.U8(), red = r.U8();
      if (h.entry_size == 4) r.U8();
      table[static_cast<size_t>(i)] = 0xFF000000 | (uint32_t{red} << 16) | (uint32_t{g} << 8) | b;
    }
  }
  return table;
}

void DecodeRows(const TDibHeader& h, std::span<const uint8_t> bits,
                const std::vector<uint32_t>& table, TDibImage& out) {
  size_t stride = static_cast<size_t>(DIBRowBytes(h.info.biBitCount, h.info.biWidth));
  size_t rows = static_cast<size_t>(out.height);
  // Repeats DecodeDib's length check: a zero stride or fewer whole rows than the height is
  // refused.
  if (stride == 0 || bits.size() / stride < rows) throw EMetafileError("DIB bits are truncated");
  // 16-bit pixels without BI_BITFIELDS use the default masks for their depth.
  const TMaskedPixel masked(h.info.biCompression == BI_BITFIELDS
                                ? std::array<uint32_t, 3>{h.masks[0], h.masks[1], h.masks[2]}
                                : DefaultDibMasks(h.info.biBitCount),
                            TChannelRule::kNearest);
  const auto argb = [&masked](uint32_t value) {
    const TRGBQuad c = masked(value);
    return (uint32_t{c.rgbRed} << 16) | (uint32_t{c.rgbGreen} << 8) | c.rgbBlue;
  };
  bool any_alpha = false;
  for (int y = 0; y < out.height; ++y) {
    // Bottom-up rows are read in reverse: with a height of 4, output row 0 comes from stored row
    // 3.
    int src_row = h.info.biHeight < 0 ? y : out.height - 1 - y;
    const uint8_t* row = bits.data() + static_cast<size_t>(src_row) * stride;
    uint32_t* dst = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width);
    for (int x = 0; x < out.width; ++x) {
      uint32_t v = DibPixelValue(row, h.info.biBitCount, static_cast<size_t>(x));
      uint32_t px = 0;
      switch (h.info.biBitCount) {
        case 1:
        case 2:
        case 4:
        case 8:
          px = table[v];
          break;
        case 16:
          px = 0xFF000000 | argb(v);
          break;
        case 24:
          px = 0xFF000000 | v;
          break;
        case 32: {
          // Alpha always comes from the top byte, even when the colour channels are taken through
          // the masks.
          uint32_t alpha = v >> 24;
          if (h.info.biCompression == BI_BITFIELDS) v = argb(v);
          any_alpha = any_alpha || alpha != 0;
          px = (alpha << 24) | (v & 0xFFFFFF);
          break;
        }
        default:
          throw EMetafileError("Unsupported DIB bit depth");
      }
      dst[x] = px;
    }
  }
  if (h.info.biBitCount == 32) {
    out.has_alpha = any_alpha;
    // Without any alpha the fourth byte is padding, as GDI treats it.
    if (!any_alpha)
      for (uint32_t& p : out.pixels) p |= 0xFF000000;
  }
}

// BI_RLE8 / BI_RLE4, walked as GDI draws them: runs past a row's end are cut off and the walk
// ends below the last row. Pixels the runs never reach stay the first palette colour.
void DecodeRle(const TDibHeader& h, std::span<const uint8_t> bits,
               const std::vector<uint32_t>& table, TDibImage& out) {
  // Pixels never reached by a run keep the first table entry.
  std::fill(out.pixels.begin(), out.pixels.end(), table[0]);
  WalkRunLength(
      bits, TRunLengthShape{h.info.biBitCount, out.width, out.height}, TRunLengthPolicy::kTolerant,
      [&](int64_t x, int64_t y, uint8_t index) {
        const int64_t row = h.info.biHeight < 0 ? y : out.height - 1 - y;
        // Each index is below 256, and the table has at least that many entries for the RLE depth
        // checked in DecodeDib.
        out.pixels[static_cast<size_t>(row * out.width + x)] = table[index];
      },
      // Only operands missing from the record stop the walk; it fails as a short record does.
      [](TRunLengthFault fault) {
        // A fault in delta operands is reported as a missing byte, any other fault as data past
        // the record's end.
        TMetaReader::Fail(fault == TRunLengthFault::kDelta ? "byte" : "data beyond the record");
      });
}

}  // namespace

TDibImage DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, TDibColors colors,
                    std::span<const uint32_t> logical_palette) {
  TDibHeader h = ReadHeader(info, colors);
  TDibImage out;
  out.bit_count = h.info.biBitCount;
  out.compression = h.info.biCompression;
  out.width = h.info.biWidth;
  // Heights are kept positive, and top_down records the sign.
  out.height = h.info.biHeight < 0 ? -h.info.biHeight : h.info.biHeight;
  out.top_down = h.info.biHeight < 0;
  if (h.info.biCompression == BI_JPEG || h.info.biCompression == BI_PNG) {
    // JPEG and PNG bits are kept as they are, with no colour table or pixels.
    out.encoded = bits;
    return out;
  }
  bool rle = h.info.biCompression == BI_RLE8 || h.info.biCompression == BI_RLE4;
  // RLE8 requires 8-bit pixels, RLE4 4-bit, BI_BITFIELDS 16 or 32 bits, and any compression code
  // above BI_BITFIELDS, apart from JPEG and PNG, is refused.
  if ((rle && h.info.biBitCount != (h.info.biCompression == BI_RLE8 ? 8 : 4)) ||
      (h.info.biCompression == BI_BITFIELDS && h.info.biBitCount != 16 &&
       h.info.biBitCount != 32) ||
      (h.info.biCompression > BI_BITFIELDS))
    throw EMetafileError("Unsupported DIB compression");
  if (h.info.biBitCount != 1 && h.info.biBitCount != 2 && h.info.biBitCount != 4 &&
      h.info.biBitCount != 8 && h.info.biBitCount != 16 && h.info.biBitCount != 24 &&
      h.info.biBitCount != 32)
    throw EMetafileError("Unsupported DIB bit depth");
  // The product is computed in 64 bits, so large dimensions cannot overflow before the limit is
  // checked.
  if (int64_t{out.width} * out.height > kDibPixelLimit) throw EMetafileError("DIB is too large");
  // Uncompressed rows must all be present before any pixel memory is taken.
  if (!rle && bits.size() / static_cast<size_t>(DIBRowBytes(h.info.biBitCount, h.info.biWidth)) <
                  static_cast<size_t>(out.height))
    throw EMetafileError("DIB bits are truncated");
  // The allocation check assumes 32 bits per pixel, the size of the output pixels.
  CheckPixelAllocation(out.width, out.height, 32);
  std::vector<uint32_t> table = ReadColorTable(info, h, colors, logical_palette);
  out.palette = table;
  out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  if (rle)
    DecodeRle(h, bits, table, out);
  else
    DecodeRows(h, bits, table, out);
  return out;
}

TDibImage DecodePackedDib(std::span<const uint8_t> packed, TDibColors colors,
                          std::span<const uint32_t> logical_palette) {
  TDibHeader h = ReadHeader(packed, colors);
  // In a packed DIB the bits follow the colour table directly, so their offset is the header size
  // plus any masks plus the table: for an 8-bit DIB with a 40-byte header and 256 four-byte
  // entries, 40 + 1024 = 1064.
  size_t table_bytes = static_cast<size_t>(h.table_entries) * static_cast<size_t>(h.entry_size);
  size_t bits_offset = h.table_offset + table_bytes;
  // A table running past the data is refused; bits that are too short are caught later in
  // DecodeDib.
  if (bits_offset > packed.size()) throw EMetafileError("DIB colour table beyond the record");
  return DecodeDib(packed.first(bits_offset), packed.subspan(bits_offset), colors, logical_palette);
}

}  // namespace pelora
