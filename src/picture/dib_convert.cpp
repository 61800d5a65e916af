// Converters that normalise a separated bitmap to uncompressed rows of 1, 4, 8 or 24 bits:
// BI_RLE8 and BI_RLE4 decoding and 16/32-bit pixels with channel masks, after Microsoft's
// "Bitmap Compression" and "BITMAPINFOHEADER structure" documentation.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "picture/dib.h"
#include "platform/bitmap/channel_scale.h"
#include "platform/bitmap/run_length.h"

namespace pelora {

namespace {

// The zero-filled output for |biHeight| rows, sized after the allocation guard has passed them;
// returns the row stride.
size_t StartRLE(const TSepDIB& src, TSepDIB& dst, int bits) {
  // CheckPixelAllocation runs before assign, so a frame it refuses allocates nothing. The zero
  // fill means any pixel the walk never reports stays at palette index 0.
  const int64_t width = src.Header.biWidth;
  const int64_t height = std::abs(int64_t{src.Header.biHeight});
  dst.Bits.assign(CheckPixelAllocation(width, height, bits), 0);
  return static_cast<size_t>(DIBRowBytes(bits, width));
}

TRunLengthShape ShapeOf(const TSepDIB& src, int bits) {
  return TRunLengthShape{bits, src.Header.biWidth, std::abs(int64_t{src.Header.biHeight})};
}

// Takes the source's header and colours, then marks the result as uncompressed rows of the new bit
// count. biSizeImage is cleared so no size taken from the source's pixel bytes carries over.
void FinishConversion(const TSepDIB& src, TSepDIB& dst, uint16_t bit_count) {
  dst.Header = src.Header;
  dst.Colors = src.Colors;
  dst.Header.biBitCount = bit_count;
  dst.Header.biCompression = BI_RGB;
  dst.Header.biSizeImage = 0;
}

// The message is the converter's name, the shared bad-data text and one character telling which
// fault was met.
[[noreturn]] void BadRLE(const char* converter, char which) {
  throw EDIBUtilsError(std::string(converter) + picture_text::kBadRLEData + which);
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint32_t MaskOf(const TRGBQuad& entry) {
  return Le32(reinterpret_cast<const uint8_t*>(&entry));
}

}  // namespace

void Convert8BitRLETo8BitRGB(const TSepDIB& src, TSepDIB& dst) {
  const char* const kName = picture_text::kConvert8BitRLE;
  if (src.Header.biBitCount != 8 || src.Header.biCompression != BI_RLE8) {
    throw EDIBUtilsError(std::string(kName) + picture_text::kBadCombination);
  }
  const size_t stride = StartRLE(src, dst, 8);
  uint8_t* out = dst.Bits.data();
  WalkRunLength(
      src.Bits, ShapeOf(src, 8), TRunLengthPolicy::kStrict,
      [&](int64_t x, int64_t row, uint8_t index) {
        out[static_cast<size_t>(row) * stride + static_cast<size_t>(x)] = index;
      },
      [&](TRunLengthFault fault) {
        switch (fault) {
          case TRunLengthFault::kRun:
            throw EDIBUtilsError(picture_text::kBadRLE8Run);
          case TRunLengthFault::kEndOfLine:
            BadRLE(kName, '1');
          case TRunLengthFault::kDelta:
            BadRLE(kName, '2');
          case TRunLengthFault::kAbsolute:
            BadRLE(kName, '3');
        }
      });
  FinishConversion(src, dst, 8);
}

void Convert4BitRLETo4BitRGB(const TSepDIB& src, TSepDIB& dst) {
  const char* const kName = picture_text::kConvert4BitRLE;
  if (src.Header.biBitCount != 4 || src.Header.biCompression != BI_RLE4) {
    throw EDIBUtilsError(std::string(kName) + picture_text::kBadCombination);
  }
  const size_t stride = StartRLE(src, dst, 4);
  uint8_t* out = dst.Bits.data();
  WalkRunLength(
      src.Bits, ShapeOf(src, 4), TRunLengthPolicy::kStrict,
      // An even pixel takes the high nibble and clears the low one; an odd one fills the low one.
      [&](int64_t x, int64_t row, uint8_t index) {
        // Worked example: index 5 at x = 2 sets byte 1 of the row to 0x50, then index 10 at x = 3
        // makes it 0x5A. Because an even pixel overwrites the whole byte, the odd pixel of a byte
        // must come after its even one.
        uint8_t& byte = out[static_cast<size_t>(row) * stride + static_cast<size_t>(x / 2)];
        byte = (x & 1) ? static_cast<uint8_t>(byte | index) : static_cast<uint8_t>(index << 4);
      },
      [&](TRunLengthFault fault) {
        switch (fault) {
          case TRunLengthFault::kEndOfLine:
            BadRLE(kName, '5');
          case TRunLengthFault::kDelta:
            BadRLE(kName, '6');
          case TRunLengthFault::kAbsolute:
            BadRLE(kName, '7');
          case TRunLengthFault::kRun:
            BadRLE(kName, '8');
        }
      });
  FinishConversion(src, dst, 4);
}

void DIB32_16ToDIB24(const TSepDIB& src, TSepDIB& dst) {
  const TBitmapInfoHeader& h = src.Header;
  const int64_t width = h.biWidth;
  const int64_t height = std::abs(int64_t{h.biHeight});
  const bool is16 = h.biBitCount == 16;
  // 16-bit rows are padded to four bytes: width 3 gives 6 bytes, rounded up to 8. 32-bit rows are
  // already a multiple of four.
  const int64_t src_stride = is16 ? (2 * width + 3) / 4 * 4 : 4 * width;
  // Compared by division: rows × stride of a hostile header can pass 64 bits.
  if (src_stride > 0 && height > static_cast<int64_t>(src.Bits.size()) / src_stride) {
    // For example, stride 8 and 20 pixel bytes hold 2 whole rows, so a height of 3 is refused; a
    // stride of 0 (width 0) skips the check.
    throw EDIBUtilsError(picture_text::kTooFewPixels);
  }
  const size_t bytes = CheckPixelAllocation(width, height, 24);
  const size_t out_stride = static_cast<size_t>(DIBRowBytes(24, width));

  // BI_RGB keeps the bit count's default masks. Any other compression reads the first three colour
  // entries as little-endian masks, as the BI_BITFIELDS layout stores them.
  std::array<uint32_t, 3> masks = DefaultDibMasks(h.biBitCount);
  if (h.biCompression != BI_RGB) {
    for (size_t i = 0; i < 3; ++i) masks[i] = MaskOf(src.Colors[i]);
  }
  if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0) {
    throw EDIBUtilsError(picture_text::kInvalidMasks);
  }
  const TMaskedPixel pixel(masks, TChannelRule::kTopBitsRoundedDown);

  std::vector<uint8_t> out(bytes);
  const size_t w = static_cast<size_t>(width);
  // A picture without pixels (width or height 0) has no rows to convert.
  const size_t rows = bytes == 0 ? 0 : static_cast<size_t>(height);
  for (size_t r = 0; r < rows; ++r) {
    const uint8_t* in = src.Bits.data() + r * static_cast<size_t>(src_stride);
    uint8_t* row = out.data() + r * out_stride;
    std::memset(row + 3 * w, 0, out_stride - 3 * w);
    for (size_t x = 0; x < w; ++x) {
      // Each pixel value is read at its bit depth, scaled to 8-bit channels by the masks and
      // stored blue, green, red, the byte order of 24-bit rows.
      const TRGBQuad c = pixel(DibPixelValue(in, is16 ? 16 : 32, x));
      row[3 * x] = c.rgbBlue;
      row[3 * x + 1] = c.rgbGreen;
      row[3 * x + 2] = c.rgbRed;
    }
  }
  dst.Bits = std::move(out);
  FinishConversion(src, dst, 24);
  // The palette moves down past the three masks so it starts at entry 0, matching the BI_RGB the
  // header now names. Entry 255 takes source entry 258, the last of the 259.
  if (h.biCompression == BI_BITFIELDS) {
    for (size_t i = 0; i < 256; ++i) dst.Colors[i] = src.Colors[i + 3];
  }
}

namespace {

// Converts into a temporary and swaps it in only when the converter returns, so a throw leaves the
// record as it was. Other compressions are left alone.
void ConvertRunLength(TSepDIB& dib) {
  TSepDIB converted;
  if (dib.Header.biCompression == BI_RLE4) {
    Convert4BitRLETo4BitRGB(dib, converted);
    SwapDIB(dib, converted);
  } else if (dib.Header.biCompression == BI_RLE8) {
    Convert8BitRLETo8BitRGB(dib, converted);
    SwapDIB(dib, converted);
  }
}

void ConvertMasked(TSepDIB& dib) {
  if (dib.Header.biBitCount != 16 && dib.Header.biBitCount != 32) return;
  TSepDIB converted;
  DIB32_16ToDIB24(dib, converted);
  SwapDIB(dib, converted);
}

}  // namespace

// Trace for a 16-bit header naming BI_RLE8: run-length first calls the 8-bit converter, which
// refuses the bit count. Masks first converts to 24-bit BI_RGB, after which no run-length
// converter runs.
void NormaliseDIB(TSepDIB& dib, TDIBConversionOrder order) {
  if (order == TDIBConversionOrder::kMasksFirst) ConvertMasked(dib);
  ConvertRunLength(dib);
  if (order == TDIBConversionOrder::kRunLengthFirst) ConvertMasked(dib);
}

}  // namespace pelora
