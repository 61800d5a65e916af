/*
 * Hands the desktop clipboard's picture out as CF_DIB blocks. ClipboardPicture decodes it through
 * Qt under the pixel limit and reduces its channels to 8 bits. PictureAsDib has Qt write the image
 * as a bitmap file and keeps everything after the file header. GetAsHandle answers only CF_DIB,
 * and Open succeeds only when a GUI application exists.
 */
#include "picture/qt/system_clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>

#include "picture/big_bitmap.h"
#include "picture/qt/picture_route.h"

namespace pelora {

namespace {

// A Windows bitmap file starts with a 14-byte file header; the packed bitmap is what follows.
constexpr qsizetype kFileHeaderBytes = 14;

}  // namespace

bool TSystemClipboard::Open() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

TGlobalMemory PictureAsDib(const QImage& picture) {
  const QImage image = ToEightBits(picture);
  QByteArray file;
  QBuffer buffer(&file);
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP") ||
      file.size() <= kFileHeaderBytes) {
    return {};
  }
  // The block is the file less its 14-byte header: a 1,000-byte file gives a 986-byte block that
  // begins at the info header.
  TGlobalMemory block = TGlobalMemory::Alloc(static_cast<size_t>(file.size() - kFileHeaderBytes));
  std::memcpy(block.Lock(), file.constData() + kFileHeaderBytes, block.Size());
  block.Unlock();
  return block;
}

QImage ClipboardPicture() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasImage()) return {};
  AllowImageReaderPixelLimit();
  return ToEightBits(qvariant_cast<QImage>(data->imageData()));
}

TGlobalMemory TSystemClipboard::GetAsHandle(uint16_t format) {
  if (format != CF_DIB) return {};
  return PictureAsDib(ClipboardPicture());
}

}  // namespace pelora
