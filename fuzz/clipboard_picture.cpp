// Feeds arbitrary pictures to the clipboard's picture route: a QImage as the desktop clipboard
// hands it over, made a CF_DIB block and taken by the banded bitmap. The first bytes choose the
// picture's format, width and height; colour table and pixels follow.
#include <QImage>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>

#include "fuzz/fuzz_input.h"
#include "fuzz/offscreen_gui.h"
#include "picture/big_bitmap.h"
#include "picture/qt/system_clipboard.h"

namespace {

// Every format a clipboard picture can come in.
QImage::Format FormatOfByte(uint8_t byte) {
  return static_cast<QImage::Format>(1 + byte % (QImage::NImageFormats - 1));
}

QImage PictureOfBytes(const uint8_t* data, size_t size) {
  if (size < 3) return {};
  QImage image(1 + data[1] % 64, 1 + data[2] % 64, FormatOfByte(data[0]));
  if (image.isNull()) return {};
  size_t at = 3;
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB ||
      image.format() == QImage::Format_Indexed8) {
    QList<QRgb> colors(image.format() == QImage::Format_Indexed8 ? 256 : 2);
    for (QRgb& color : colors) {
      if (at + 4 > size) break;
      std::memcpy(&color, data + at, 4);
      at += 4;
    }
    image.setColorTable(colors);
  }
  const size_t bytes = static_cast<size_t>(image.sizeInBytes());
  std::memset(image.bits(), 0, bytes);
  std::memcpy(image.bits(), data + at, std::min(bytes, size - std::min(at, size)));
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelora::fuzz::StartOffscreenGui();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QImage image = PictureOfBytes(data, size);
  if (image.isNull()) return 0;
  pelora::TGlobalMemory block = pelora::PictureAsDib(image);
  if (!block.Valid()) return 0;
  pelora::TBigBitmap picture;
  try {
    picture.LoadFromClipboardFormat(pelora::CF_DIB, block);
  } catch (const std::exception&) {
    // Every picture Qt writes as a bitmap must come through.
    pelora::fuzz::Require(false);
  }
  pelora::fuzz::Require(picture.Width() == image.width() && picture.Height() == image.height());
  return 0;
}
