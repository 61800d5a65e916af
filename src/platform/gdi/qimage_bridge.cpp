#include "platform/gdi/qimage_bridge.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/bitmap/pixel_block.h"

namespace pelora {

namespace {

void FreePixelBlock(void* block) {
  delete static_cast<TPixelBlock*>(block);
}

// An image of `rows` rows of `row_bytes` bytes (a multiple of 4, as QImage needs) whose rows
// `fill` writes; the image owns the block.
template <class Fill>
QImage ImageInBlock(int width, int rows, size_t row_bytes, QImage::Format format, Fill fill) {
  const size_t bytes = row_bytes * static_cast<size_t>(rows);
  auto block = std::make_unique<TPixelBlock>(AllocatePixelBlock(bytes, false));
  if (!*block) return {};
  uint8_t* data = block->get();
  for (int y = 0; y < rows; ++y) fill(y, data + row_bytes * static_cast<size_t>(y));
  QImage image(data, width, rows, static_cast<qsizetype>(row_bytes), format, FreePixelBlock,
               block.get());
  if (image.isNull()) return {};
  block.release();
  return image;
}

}  // namespace

QImage ToQImage(const TBitmap& bitmap) {
  return ToQImage(bitmap, bitmap.Height());
}

QImage ToQImage(const TBitmap& bitmap, int rows) {
  const int w = bitmap.Width();
  rows = std::clamp(rows, 0, bitmap.Height());
  if (bitmap.Empty() || rows == 0) return {};
  const int bits = bitmap.BitCount();
  // Palette and 24-bit rows are a QImage's rows as they are, padding and all.
  const auto copy_row = [&](int y, uint8_t* out) {
    std::memcpy(out, bitmap.ScanLine(y), bitmap.Stride());
  };
  if (bits == 8 || bits == 1) {
    QImage image =
        ImageInBlock(w, rows, bitmap.Stride(),
                     bits == 8 ? QImage::Format_Indexed8 : QImage::Format_Mono, copy_row);
    QList<QRgb> table;
    for (const TRGBQuad& c : bitmap.Palette())
      table.push_back(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
    table.resize(bits == 8 ? 256 : 2, qRgb(0, 0, 0));
    image.setColorTable(table);
    return image;
  }
  if (bits == 24) return ImageInBlock(w, rows, bitmap.Stride(), QImage::Format_BGR888, copy_row);
  return ImageInBlock(w, rows, size_t(w) * 4, QImage::Format_RGB32, [&](int y, uint8_t* row) {
    auto* out = reinterpret_cast<QRgb*>(row);
    for (int x = 0; x < w; ++x) {
      const TRGBQuad c = bitmap.PixelColor(x, y);
      out[x] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
  });
}

TBitmap FromQImage(const QImage& image, uint32_t background) {
  if (image.isNull()) return {};
  QImage rgb(image.size(), QImage::Format_RGB888);
  rgb.fill(QColor::fromRgb(background));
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
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  return bitmap;
}

}  // namespace pelora
