/*
 * Converts between the platform's TBitmap and Qt's QImage. RowsImageFor makes an image whose pixel
 * memory comes from AllocatePixelBlock and is freed by the image itself. CopyRowsToImage and
 * CopyPartToImage then fill that image: they copy bytes for 1-, 8- and 24-bit rows and convert
 * pixel by pixel into 32-bit RGB otherwise. ToQImage does both steps at once. SharedQImage points
 * an image at a shared bitmap's own rows, and FromQImage goes the other way, into 24-bit
 * blue-green-red rows.
 */
#include "platform/gdi/qimage_bridge.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/bitmap/pixel_block.h"

namespace pelora {

namespace {

// Cleanup function for images from RowsImageFor: deletes the block that the image was given as its
// cleanup info.
void FreePixelBlock(void* block) {
  delete static_cast<TPixelBlock*>(block);
}

// Drops the image's hold on the shared bitmap; the bitmap is freed once no other holder remains.
void ReleaseShared(void* bitmap) {
  delete static_cast<std::shared_ptr<const TBitmap>*>(bitmap);
}

// Palette and 24-bit rows are a QImage's rows as they are, padding and all; the other formats
// become 32-bit RGB.
QImage::Format ImageFormat(const TBitmap& bitmap) {
  switch (bitmap.BitCount()) {
    case 1:
      return QImage::Format_Mono;
    case 8:
      return QImage::Format_Indexed8;
    case 24:
      return QImage::Format_BGR888;
    default:
      return QImage::Format_RGB32;
  }
}

// An indexed image takes the bitmap's palette, filled up with black.
void TakePalette(const TBitmap& bitmap, QImage& image) {
  if (image.format() != QImage::Format_Indexed8 && image.format() != QImage::Format_Mono) return;
  QList<QRgb> table;
  for (const TRGBQuad& c : bitmap.Palette()) table.push_back(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
  // A palette with too few entries is padded with black and one with too many is cut off, to the 2
  // or 256 entries the format indexes.
  table.resize(image.format() == QImage::Format_Indexed8 ? 256 : 2, qRgb(0, 0, 0));
  image.setColorTable(table);
}

}  // namespace

QImage RowsImageFor(const TBitmap& bitmap, int rows) {
  rows = std::clamp(rows, 0, bitmap.Height());
  if (bitmap.Empty() || rows == 0) return {};
  const QImage::Format format = ImageFormat(bitmap);
  // RGB32 rows are packed at 4 bytes a pixel, so 100 pixels take 400 bytes; other formats keep the
  // bitmap's stride so that rows copy as they are, padding included.
  const size_t row_bytes =
      format == QImage::Format_RGB32 ? size_t(bitmap.Width()) * 4 : bitmap.Stride();
  auto block = std::make_unique<TPixelBlock>(
      AllocatePixelBlock(row_bytes * static_cast<size_t>(rows), false));
  // A failed allocation gives a null image.
  if (!*block) return {};
  QImage image(block->get(), bitmap.Width(), rows, static_cast<qsizetype>(row_bytes), format,
               FreePixelBlock, block.get());
  if (image.isNull()) return {};
  // From here the image frees the block through FreePixelBlock; had the image failed, unique_ptr
  // would still have freed it.
  block.release();
  TakePalette(bitmap, image);
  return image;
}

void CopyRowsToImage(const TBitmap& bitmap, int first, int last, QImage& image) {
  // A range with last <= first gives an empty rect, so nothing is copied.
  CopyPartToImage(bitmap, QRect(0, first, bitmap.Width(), last - first), image);
}

void CopyPartToImage(const TBitmap& bitmap, const QRect& part, QImage& image) {
  // The part is clipped to both pictures, so an image with fewer rows than the bitmap takes only
  // its own rows.
  const QRect rect = part & QRect(0, 0, std::min(bitmap.Width(), image.width()),
                                  std::min(bitmap.Height(), image.height()));
  if (rect.isEmpty()) return;
  uchar* data = image.bits();
  const auto row_bytes = static_cast<size_t>(image.bytesPerLine());
  const auto row = [&](int y) { return data + row_bytes * static_cast<size_t>(y); };
  if (image.format() != QImage::Format_RGB32) {
    const int bits = bitmap.BitCount();
    // Byte offsets match in both rows because they share one layout. For 1-bit rows, pixels 9 to
    // 20 copy bytes 1 up to 3, since 9*1/8 = 1 and (21+7)/8 = 3, so neighbouring pixels in those
    // bytes are copied too.
    const size_t from = static_cast<size_t>(rect.left()) * bits / 8;
    // A part that reaches the right edge takes the rows' padding too, as a whole picture does.
    const size_t to = rect.right() + 1 == bitmap.Width()
                          ? bitmap.Stride()
                          : (static_cast<size_t>(rect.right() + 1) * bits + 7) / 8;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      std::memcpy(row(y) + from, bitmap.ScanLine(y) + from, to - from);
    }
    return;
  }
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    auto* out = reinterpret_cast<QRgb*>(row(y));
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const TRGBQuad c = bitmap.PixelColor(x, y);
      // qRgb sets alpha to 255.
      out[x] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
  }
}

QImage ToQImage(const TBitmap& bitmap) {
  return ToQImage(bitmap, bitmap.Height());
}

QImage ToQImage(const TBitmap& bitmap, int rows) {
  QImage image = RowsImageFor(bitmap, rows);
  // A null image has height 0, so nothing is copied and the null image is returned.
  CopyRowsToImage(bitmap, 0, image.height(), image);
  return image;
}

QImage SharedQImage(std::shared_ptr<const TBitmap> bitmap) {
  if (!bitmap) return {};
  const QImage::Format format = ImageFormat(*bitmap);
  if (bitmap->Empty() || format == QImage::Format_RGB32) return ToQImage(*bitmap);
  const TBitmap& pixels = *bitmap;
  // The shared pointer moves to the heap, where the image's cleanup deletes it; `pixels` was bound
  // first because `bitmap` is empty after the move.
  auto keep = std::make_unique<std::shared_ptr<const TBitmap>>(std::move(bitmap));
  QImage image(pixels.Bits(), pixels.Width(), pixels.Height(),
               static_cast<qsizetype>(pixels.Stride()), format, ReleaseShared, keep.get());
  // On failure `keep` still holds the bitmap and lets it go here.
  if (image.isNull()) return {};
  keep.release();
  TakePalette(pixels, image);
  return image;
}

TBitmap FromQImage(const QImage& image, uint32_t background) {
  if (image.isNull()) return {};
  QImage rgb(image.size(), QImage::Format_RGB888);
  rgb.fill(QColor::fromRgb(background));
  // Images with alpha are painted over the background fill; opaque ones replace that fill with a
  // plain conversion.
  if (image.hasAlphaChannel()) {
    QPainter painter(&rgb);
    painter.drawImage(0, 0, image);
  } else {
    rgb = image.convertToFormat(QImage::Format_RGB888);
  }
  TBitmap bitmap(rgb.width(), rgb.height(), TPixelFormat::pf24bit);
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* in = rgb.constScanLine(y);
    uint8_t* out = bitmap.ScanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      // Qt's rows are red-green-blue and the bitmap's are blue-green-red, so a red pixel (255,0,0)
      // becomes the bytes 0,0,255.
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  return bitmap;
}

}  // namespace pelora
