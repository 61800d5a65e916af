#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "picture/clipboard_source.h"
#include "picture/global_memory.h"
#include "platform/bitmap/bitmap.h"
#include "platform/input_limits.h"

namespace pelora {

class TBigBitmap;

struct TBigBitmapBrush {
  TRGBQuad Color = RGBQuad(255, 255, 255);
};

struct TBigBitmapPen {
  TRGBQuad Color = RGBQuad(0, 0, 0);
};

struct TBigBitmapFont {
  std::string Name = "MS Sans Serif";
  int Height = 13;
  TRGBQuad Color = RGBQuad(0, 0, 0);
};

// Drawing on a banded bitmap in one coordinate system for the whole picture: a point (x, y)
// lands in the band that holds row y, at that band's own line.
class TBigBitmapCanvas {
 public:
  static constexpr uint32_t kSrcCopy = 0x00CC0020;

  explicit TBigBitmapCanvas(TBigBitmap& owner) : owner_(owner) {}
  virtual ~TBigBitmapCanvas() = default;

  TBigBitmapBrush Brush;
  TBigBitmapPen Pen;
  TBigBitmapFont Font;
  uint32_t CopyMode = kSrcCopy;

  int PenX() const { return pen_x_; }
  int PenY() const { return pen_y_; }
  // Moves the pen of every band and reports the picture as changed.
  void MoveTo(int x, int y);
  // Draws a one-pixel line with the pen from the pen position to (x, y), (x, y) excluded.
  void LineTo(int x, int y);
  // Fills [left, right) × [top, bottom) with the brush colour, clipped to the picture.
  void FillRect(int left, int top, int right, int bottom);
  TRGBQuad Pixel(int x, int y) const;
  void SetPixel(int x, int y, TRGBQuad color);

 private:
  TBigBitmap& owner_;
  int pen_x_ = 0;
  int pen_y_ = 0;
};

// A picture too large for one device-independent bitmap, held as a vertical stack of ordinary
// bitmaps (bands) of at most 8 MiB of pixels each, all of the picture's width, format and
// palette. Reads and writes Windows bitmap files and CF_DIB clipboard blocks.
class TBigBitmap : public TReadableGraphic {
 public:
  static constexpr size_t kBandBytes = 8388608;
  static constexpr size_t kMaxStride = 65280;

  // Bytes of pixels one picture may hold in all its bands: the machine's memory divided by
  // kPictureMemoryDivisor.
  static int64_t PictureByteLimit();

  TBigBitmap();
  // A picture held to a smaller byte limit than PictureByteLimit().
  explicit TBigBitmap(int64_t picture_byte_limit);
  ~TBigBitmap() override;
  TBigBitmap(const TBigBitmap&) = delete;
  TBigBitmap& operator=(const TBigBitmap&) = delete;

  static constexpr TGraphicKind kKind = TGraphicKind::kBigBitmap;
  TGraphicKind Kind() const override { return kKind; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Empty() const override { return width_ == 0 || height_ == 0 || bands_.empty(); }
  void SetWidth(int width) { SetupBitmaps(width, height_, format_); }
  void SetHeight(int height) { SetupBitmaps(width_, height, format_); }
  TPixelFormat PixelFormat() const { return format_; }
  // Rebuilds the bands in the new format (their pixels start white, as after a resize).
  void SetPixelFormat(TPixelFormat format) { SetupBitmaps(width_, height_, format); }

  // The first band's palette, or none.
  std::vector<TRGBQuad> Palette() const;
  // Every band takes its own copy of the palette.
  void SetPalette(const std::vector<TRGBQuad>& palette);

  // Address of picture row y (0 = top); nullptr when the picture is empty.
  uint8_t* ScanLine(int y);
  size_t BandCount() const { return bands_.size(); }
  const TBitmap& Band(size_t i) const { return *bands_[i]; }
  TBigBitmapCanvas& Canvas() { return *canvas_; }

  void Assign(const TBigBitmap& source);
  void Assign(const TBitmap& source);
  // Loads the clipboard's CF_DIB block; a clipboard without one, or a block that is no
  // bitmap, leaves the picture as it was.
  void Assign(TClipboardSource& clipboard);
  void AssignTo(TBitmap& destination) const;

  // Stretches the picture into [left, right) × [top, bottom) of the target, band by band,
  // nearest pixel, clipped to the target.
  void Draw(TBitmap& target, int left, int top, int right, int bottom) const;

  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromClipboardFormat(uint16_t format, TGlobalMemory& data);
  void SaveToClipboardFormat(uint16_t& format, TGlobalMemory& data) const;

  // Called after every change of the picture; PaletteModified is set by palette changes.
  std::function<void()> OnChange;
  bool PaletteModified = false;

 private:
  friend class TBigBitmapCanvas;

  void SetupBitmaps(int width, int height, TPixelFormat format);
  void Changed();
  // Colour-table entries written for the picture: the palette's, grown to cover every pixel's
  // index (entries past the palette are black); none for 24 bits.
  uint32_t ColourCount() const;
  size_t Stride() const;

  std::vector<std::unique_ptr<TBitmap>> bands_;
  TPixelFormat format_ = TPixelFormat::pf8bit;
  int width_ = 0;
  int height_ = 0;
  int64_t picture_byte_limit_;
  std::unique_ptr<TBigBitmapCanvas> canvas_;
};

}  // namespace pelora
