#include "platform/gdi/qimage_bridge.h"

#include <QPainter>
#include <cstring>

namespace pelora {

QImage ToQImage(const TBitmap& bitmap) {
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  if (bitmap.Empty()) return {};
  const int bits = bitmap.BitCount();
  if (bits == 8 || bits == 1) {
    QImage image(w, h, bits == 8 ? QImage::Format_Indexed8 : QImage::Format_Mono);
    QList<QRgb> table;
    for (const TRGBQuad& c : bitmap.Palette())
      table.push_back(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
    table.resize(bits == 8 ? 256 : 2, qRgb(0, 0, 0));
    image.setColorTable(table);
    const size_t row = std::min<size_t>(bitmap.Stride(), static_cast<size_t>(image.bytesPerLine()));
    for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), bitmap.ScanLine(y), row);
    return image;
  }
  if (bits == 24) {
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), bitmap.ScanLine(y), size_t(w) * 3);
    return image;
  }
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const TRGBQuad c = bitmap.PixelColor(x, y);
      out[x] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
  }
  return image;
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
