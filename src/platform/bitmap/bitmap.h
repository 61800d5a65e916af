#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap/graphic.h"
#include "platform/bitmap/pixel_block.h"
#include "platform/input_limits.h"

namespace pelora {

// Pixel formats of a device-independent bitmap. pfDevice is a device-dependent bitmap
// (held as 32-bit pixels); pfCustom is a 16- or 32-bit bitmap with unusual channel masks.
enum class TPixelFormat {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};

enum class THandleType { bmDIB, bmDDB };

struct TRGBQuad {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

inline TRGBQuad RGBQuad(uint8_t r, uint8_t g, uint8_t b) {
  return TRGBQuad{b, g, r, 0};
}

// Raised by the pixel-allocation guard: a size that overflows or passes the pixel limit.
class EBitmapSizeError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// Bytes of one scan line, ((bits × width + 31) / 32) × 4: rows are padded to 4 bytes as in a
// Windows DIB. Counted in 64 bits so that no header's bit count and width can overflow it.
int64_t DIBRowBytes(int bit_count, int64_t width);
// The stored value of pixel x of a DIB row: a palette index for 1, 2, 4 and 8 bits, the
// little-endian word for 16 and 32 bits, blue | green << 8 | red << 16 for 24 bits; 0 for any
// other bit count.
uint32_t DibPixelValue(const uint8_t* row, int bits_per_pixel, size_t x);

// The one guard every pixel allocation passes: checks width × height × bits for overflow and
// against the pixel limit (PicturePixelLimit() unless a caller or test gives a smaller one), and
// returns the bytes the pixels need (stride × height).
size_t CheckPixelAllocation(int64_t width, int64_t height, int bits_per_pixel,
                            int64_t pixel_limit = PicturePixelLimit());

// What a new bitmap's pixels start as: zero, or anything, for a writer that fills every pixel
// itself (a decoder) and so need not pay for clearing a kept block first. The rows' padding is
// zero either way, so that a file written from the bitmap does not depend on what was there.
enum class TPixelFill { kZero, kWrittenByCaller };

// A bitmap with the semantics of a Windows DIB section: scan line 0 is the top row, rows padded
// to 4 bytes, 24-bit pixels stored blue, green, red, up to 256 palette entries.
class TBitmap : public TGraphic {
 public:
  TBitmap() = default;
  TBitmap(int width, int height, TPixelFormat format, TPixelFill fill = TPixelFill::kZero);
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept = default;
  TBitmap& operator=(TBitmap&& other) noexcept = default;
  ~TBitmap() override = default;

  static constexpr TGraphicKind kKind = TGraphicKind::kBitmap;
  TGraphicKind Kind() const override { return kKind; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Writes a Windows bitmap file: file header, 40-byte info header, masks or palette,
  // bottom-up rows. A device-dependent bitmap is written with 24 bits per pixel.
  void SaveToStream(TStream& stream) const override;

  // Keeps the top-left part of the old pixels; new area is zero.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  void Assign(const TBitmap& other) { *this = other; }
  void FreeImage();

  TPixelFormat PixelFormat() const { return format_; }
  // Converts the pixels. To a palette format the current palette is used when it has entries,
  // else the format's default palette; each pixel takes the nearest palette colour.
  void SetPixelFormat(TPixelFormat format);
  // This bitmap when it is 24-bit already, else a 24-bit copy made in |copy|: readers of
  // blue-green-red rows take it so that the caller's picture keeps its format and no copy
  // is made when none is needed.
  const TBitmap& As24Bit(TBitmap& copy) const;
  // Bits per pixel of the pixel store: 1, 4, 8, 16, 24 or 32 (0 when empty).
  int BitCount() const { return bits_; }
  THandleType HandleType() const {
    return format_ == TPixelFormat::pfDevice ? THandleType::bmDDB : THandleType::bmDIB;
  }
  // bmDDB turns the bitmap device-dependent (32-bit store); bmDIB turns a device bitmap to 24 bits.
  void SetHandleType(THandleType type);
  // Makes a 16- or 32-bit bitmap with the given red, green and blue masks.
  void SetCustomFormat(int bits_per_pixel, std::array<uint32_t, 3> masks);
  // Red, green and blue masks of a 16- or 32-bit store; zeros otherwise.
  std::array<uint32_t, 3> Masks() const { return masks_; }

  size_t Stride() const { return stride_; }
  uint8_t* ScanLine(int y) { return pixels_.get() + static_cast<size_t>(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return pixels_.get() + static_cast<size_t>(y) * stride_; }
  uint8_t* Bits() { return pixels_.get(); }
  const uint8_t* Bits() const { return pixels_.get(); }
  size_t ImageSize() const { return stride_ * static_cast<size_t>(height_); }

  const std::vector<TRGBQuad>& Palette() const { return palette_; }
  // At most 256 entries (and at most 2^bits for a palette format); extra entries are dropped.
  void SetPalette(std::vector<TRGBQuad> palette);

  // The colour of one pixel, whatever the format (palette indices beyond the table are black).
  TRGBQuad PixelColor(int x, int y) const;
  // Sets one pixel to the nearest colour the format can hold.
  void SetPixelColor(int x, int y, TRGBQuad color);
  // Palette index or raw value of one pixel in a palette, 16- or 32-bit store.
  uint32_t PixelValue(int x, int y) const;

  static std::vector<TRGBQuad> DefaultPalette(int bits_per_pixel);
  static int BitsOf(TPixelFormat format);

 private:
  void Allocate(int width, int height, int bits, TPixelFill fill = TPixelFill::kZero);
  void ConvertFrom(const TBitmap& source);

  int width_ = 0;
  int height_ = 0;
  int bits_ = 0;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  std::array<uint32_t, 3> masks_{};
  size_t stride_ = 0;
  TPixelBlock pixels_;
  std::vector<TRGBQuad> palette_;
};

}  // namespace pelora
