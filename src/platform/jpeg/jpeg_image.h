#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap/bitmap.h"
#include "platform/jpeg/jpeg_codec.h"

namespace pelora {

enum class TJPEGPixelFormat { jf24Bit, jf8Bit };
enum class TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };
enum class TJPEGPerformance { jpBestQuality, jpBestSpeed };

// A JPEG picture: compressed data (shared between copies, never changed in place) and/or the
// decoded pixels. The options say how the pixels are compressed and how the data is decoded.
class TJPEGImage : public TReadableGraphic {
 public:
  TJPEGImage() = default;
  TJPEGImage(const TJPEGImage&) = default;
  TJPEGImage& operator=(const TJPEGImage&) = default;
  ~TJPEGImage() override = default;

  // Size of the picture as it shows: the decoded pixels, or the frame scaled (and turned
  // upright) as it will decode.
  static constexpr TGraphicKind kKind = TGraphicKind::kJPEG;
  TGraphicKind Kind() const override { return kKind; }
  int Width() const override;
  int Height() const override;
  bool Empty() const override;
  // Takes every remaining byte of the stream as compressed data; the frame header must parse.
  void LoadFromStream(TStream& stream) override;
  // As LoadFromStream, taking the bytes without a copy.
  void LoadFromBytes(std::vector<uint8_t> bytes);
  // Writes the compressed data, compressing the pixels first when there is none.
  void SaveToStream(TStream& stream) const override;

  // Drops any compressed data and takes a copy of the pixels.
  void Assign(const TBitmap& bitmap);
  // The same, taking over the pixels of a bitmap that is not needed any more.
  void Assign(TBitmap&& bitmap);
  // The same, sharing pixels that nobody changes in place.
  void Assign(std::shared_ptr<const TBitmap> bitmap);
  // Shares the other picture's compressed data and copies its decoded pixels when it has them;
  // the data is read with the other picture's orientation setting, which its pixels follow.
  void Assign(const TJPEGImage& other);

  // Compresses the pixels (decoding the data first when there are none) into new data.
  void Compress();
  // Decodes the data with the decoding options unless pixels are held already.
  void DIBNeeded();
  // The decoded pixels (decoding when needed).
  const TBitmap& Bitmap();
  bool HasBitmap() const { return bitmap_ != nullptr; }
  // The decoded pixels when there are some (shared, never changed in place), else none.
  std::shared_ptr<const TBitmap> DecodedBitmap() const { return bitmap_; }
  void FreeBitmap() { bitmap_.reset(); }
  bool HasData() const { return data_ != nullptr; }
  const std::vector<uint8_t>& Data() const;
  // Warnings libjpeg gave during the last decode (a damaged file decodes as far as it can).
  int Warnings() const { return warnings_; }

  uint8_t CompressionQuality() const { return quality_; }
  void SetCompressionQuality(uint8_t quality) { quality_ = quality; }
  bool Grayscale() const { return grayscale_; }
  void SetGrayscale(bool on);
  TJPEGPerformance Performance() const { return performance_; }
  void SetPerformance(TJPEGPerformance performance) { performance_ = performance; }
  bool Smoothing() const { return smoothing_; }
  void SetSmoothing(bool on) { smoothing_ = on; }
  bool ProgressiveEncoding() const { return progressive_encoding_; }
  void SetProgressiveEncoding(bool on) { progressive_encoding_ = on; }
  bool ProgressiveDisplay() const { return progressive_display_; }
  void SetProgressiveDisplay(bool on) { progressive_display_ = on; }
  bool OptimizeCoding() const { return optimize_coding_; }
  void SetOptimizeCoding(bool on) { optimize_coding_ = on; }
  // Changing the pixel format or the scale of a picture with data discards decoded pixels, so
  // that the data is decoded anew with the new options.
  TJPEGPixelFormat PixelFormat() const { return pixel_format_; }
  void SetPixelFormat(TJPEGPixelFormat format);
  TJPEGScale Scale() const { return scale_; }
  void SetScale(TJPEGScale scale);
  // Whether the data decodes upright as its EXIF Orientation says (on by default); changing it
  // discards decoded pixels like the options above.
  bool FollowOrientation() const { return follow_orientation_; }
  void SetFollowOrientation(bool on);
  // The EXIF Orientation of the data (1 without data or without one).
  int Orientation() const { return data_ ? header_.orientation : 1; }

  TJPEGDecodeSettings DecodeSettings() const;
  TJPEGCompressSettings CompressSettings() const;

  // Decoding progress (percent) and, with progressive display, each intermediate picture; the
  // rows done so far of a decode in one pass.
  TJPEGProgressFn OnProgress;
  TJPEGPassFn OnPass;
  TJPEGRowsFn OnRows;

 private:
  void DropPixelsOfData();
  bool UprightSwaps() const;

  uint8_t quality_ = 90;
  bool grayscale_ = false;
  TJPEGPerformance performance_ = TJPEGPerformance::jpBestQuality;
  bool smoothing_ = true;
  bool progressive_encoding_ = false;
  bool progressive_display_ = false;
  bool optimize_coding_ = false;
  TJPEGPixelFormat pixel_format_ = TJPEGPixelFormat::jf24Bit;
  TJPEGScale scale_ = TJPEGScale::jsFullSize;
  bool follow_orientation_ = true;

  std::shared_ptr<const std::vector<uint8_t>> data_;
  TJPEGHeader header_;
  std::shared_ptr<const TBitmap> bitmap_;
  int warnings_ = 0;
};

// 1, 2, 4 or 8 for the four scales.
int ScaleDenominator(TJPEGScale scale);

}  // namespace pelora
