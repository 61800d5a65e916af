/*
 * Holds a JPEG picture as shared, never-changed compressed bytes, as decoded pixels, or both, and
 * produces each from the other on demand. DIBNeeded decodes the data with the current decode
 * options, and Compress and SaveToStream compress the pixels with the compress options. Width and
 * Height come from the parsed frame header without decoding. Setters for options that change the
 * decode drop the pixels only when data is held, so the next Bitmap call decodes again.
 */
#include "platform/jpeg/jpeg_image.h"

#include "platform/bitmap/orientation.h"

namespace pelora {

int ScaleDenominator(TJPEGScale scale) {
  switch (scale) {
    case TJPEGScale::jsFullSize:
      return 1;
    case TJPEGScale::jsHalf:
      return 2;
    case TJPEGScale::jsQuarter:
      return 4;
    case TJPEGScale::jsEighth:
      return 8;
  }
  // Reached only for a value outside the four named scales.
  return 1;
}

namespace {

// libjpeg rounds a scaled dimension up.
int ScaledDimension(int size, int denominator) {
  // Example: a 1001-pixel side at an eighth gives (1001 + 7) / 8 = 126.
  return (size + denominator - 1) / denominator;
}

}  // namespace

int TJPEGImage::Width() const {
  if (bitmap_) return bitmap_->Width();
  // When following an orientation that swaps the axes, the stored height is the upright width: a
  // 4000×3000 frame at half scale gives 1500.
  return data_ ? ScaledDimension(UprightSwaps() ? header_.height : header_.width,
                                 ScaleDenominator(scale_))
               : 0;
}

int TJPEGImage::Height() const {
  if (bitmap_) return bitmap_->Height();
  return data_ ? ScaledDimension(UprightSwaps() ? header_.width : header_.height,
                                 ScaleDenominator(scale_))
               : 0;
}

bool TJPEGImage::UprightSwaps() const {
  return follow_orientation_ && OrientationSwapsAxes(header_.orientation);
}

// Without pixels or data, Width and Height are 0, so the picture counts as empty.
bool TJPEGImage::Empty() const {
  return Width() <= 0 || Height() <= 0;
}

void TJPEGImage::LoadFromStream(TStream& stream) {
  // Reads from the stream's current position to its end.
  std::vector<uint8_t> bytes(static_cast<size_t>(stream.Remaining()));
  stream.ReadBuffer(bytes.data(), bytes.size());
  LoadFromBytes(std::move(bytes));
}

void TJPEGImage::LoadFromBytes(std::vector<uint8_t> bytes) {
  // The header is parsed before anything is replaced, so a throw leaves the old data, header and
  // pixels in place.
  const TJPEGHeader header = ReadJPEGHeader(bytes.data(), bytes.size());
  data_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  header_ = header;
  // Old pixels and warnings belong to the old data; the new data is decoded only when pixels are
  // asked for.
  bitmap_.reset();
  warnings_ = 0;
}

void TJPEGImage::SaveToStream(TStream& stream) const {
  // Held data is written unchanged, whatever the compress options are now.
  if (data_) {
    stream.WriteBuffer(data_->data(), data_->size());
    return;
  }
  if (!bitmap_) throw EJPEGError("JPEG: no picture to save");
  const std::vector<uint8_t> bytes = CompressJPEG(*bitmap_, CompressSettings());
  stream.WriteBuffer(bytes.data(), bytes.size());
}

void TJPEGImage::Assign(const TBitmap& bitmap) {
  Assign(std::make_shared<const TBitmap>(bitmap));
}

void TJPEGImage::Assign(TBitmap&& bitmap) {
  Assign(std::make_shared<const TBitmap>(std::move(bitmap)));
}

void TJPEGImage::Assign(std::shared_ptr<const TBitmap> bitmap) {
  data_.reset();
  header_ = {};
  bitmap_ = std::move(bitmap);
}

void TJPEGImage::Assign(const TJPEGImage& other) {
  // Without this check, assigning a picture to itself would copy each field onto itself for
  // nothing.
  if (&other == this) return;
  data_ = other.data_;
  header_ = other.header_;
  bitmap_ = other.bitmap_;
  warnings_ = other.warnings_;
  // Only the orientation option is copied, because the copied pixels were decoded with it; the
  // other options stay this picture's own.
  follow_orientation_ = other.follow_orientation_;
}

void TJPEGImage::Compress() {
  DIBNeeded();
  if (!bitmap_) throw EJPEGError("JPEG: no picture to compress");
  std::vector<uint8_t> bytes = CompressJPEG(*bitmap_, CompressSettings());
  // The header is read back from the new bytes, so size and orientation describe the data just
  // made; the pixels are kept.
  const TJPEGHeader header = ReadJPEGHeader(bytes.data(), bytes.size());
  data_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  header_ = header;
}

void TJPEGImage::DIBNeeded() {
  // A decode runs only when there is data and no pixels; the callbacks go to each decode.
  if (bitmap_ || !data_) return;
  TJPEGDecodeResult result =
      DecodeJPEG(data_->data(), data_->size(), DecodeSettings(), OnProgress, OnPass, OnRows);
  warnings_ = result.warnings;
  bitmap_ = std::make_shared<const TBitmap>(std::move(result.picture));
}

const TBitmap& TJPEGImage::Bitmap() {
  DIBNeeded();
  if (!bitmap_) throw EJPEGError("JPEG: the picture is empty");
  return *bitmap_;
}

const std::vector<uint8_t>& TJPEGImage::Data() const {
  // A static empty vector lets the reference stay valid when there is no data.
  static const std::vector<uint8_t> kNone;
  return data_ ? *data_ : kNone;
}

void TJPEGImage::DropPixelsOfData() {
  // Without data the pixels are the only copy of the picture, so they are kept.
  if (data_) bitmap_.reset();
}

void TJPEGImage::SetGrayscale(bool on) {
  if (on == grayscale_) return;
  grayscale_ = on;
  DropPixelsOfData();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat format) {
  if (format == pixel_format_) return;
  pixel_format_ = format;
  DropPixelsOfData();
}

void TJPEGImage::SetFollowOrientation(bool on) {
  if (on == follow_orientation_) return;
  follow_orientation_ = on;
  DropPixelsOfData();
}

void TJPEGImage::SetScale(TJPEGScale scale) {
  if (scale == scale_) return;
  scale_ = scale;
  DropPixelsOfData();
}

TJPEGDecodeSettings TJPEGImage::DecodeSettings() const {
  TJPEGDecodeSettings s;
  s.scale_denom = ScaleDenominator(scale_);
  s.smoothing = smoothing_;
  s.grayscale = grayscale_;
  s.eight_bit = pixel_format_ == TJPEGPixelFormat::jf8Bit;
  s.fast = performance_ == TJPEGPerformance::jpBestSpeed;
  s.progressive_display = progressive_display_;
  s.follow_orientation = follow_orientation_;
  return s;
}

TJPEGCompressSettings TJPEGImage::CompressSettings() const {
  // The order follows TJPEGCompressSettings: quality, grayscale, progressive, optimize.
  return {quality_, grayscale_, progressive_encoding_, optimize_coding_};
}

}  // namespace pelora
