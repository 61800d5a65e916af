#include "picture/qt/picture_route.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "picture/picture_desktop.h"
#include "picture/picture_error.h"
#include "platform/bitmap/orientation.h"
#include "platform/colour/icc.h"
#include "platform/gdi/qimage_bridge.h"
#include "platform/input_limits.h"
#include "platform/metadata/exif.h"
#include "platform/metadata/png_chunks.h"
#include "platform/metafile/metafile.h"
#include "platform/stream/stream.h"

namespace pelora {

namespace {

// Reads one image through Qt's plug-ins, refusing sizes the pixel guard refuses before any
// pixel is allocated.
QImage ReadWithPlugins(QImageReader& reader) {
  AllowImageReaderPixelLimit();
  const QSize size = reader.size();
  if (size.isValid()) CheckPixelAllocation(size.width(), size.height(), 32);
  QImage image = reader.read();
  if (image.isNull()) throw EDIBUtilsError(picture_text::kIOError);
  return image;
}

// EXIF's number for the turn a plug-in reports (Qt's transformation flags: mirror 1, flip 2,
// quarter turn clockwise 4).
int ExifOrientationOf(QImageIOHandler::Transformations t) {
  static constexpr std::array<int, 8> kExif = {1, 2, 4, 3, 6, 7, 5, 8};
  return kExif[static_cast<size_t>(t.toInt() & 7)];
}

// A PNG file's metadata chunks, read from the mapped file (only the chunk headers are touched).
TEmbeddedMetadata MappedPNGMetadata(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) return {};
  const uchar* bytes = file.map(0, file.size());
  if (bytes == nullptr) return {};
  return ReadPNGMetadata(bytes, static_cast<size_t>(file.size()));
}

// The metadata of a file the plug-ins read, from a reader that has not read the image yet.
TFileMetadata ReaderMetadata(QImageReader& reader, const QString& path) {
  TFileMetadata m;
  if (reader.format() == "png") m.blocks = MappedPNGMetadata(path);
  const int reported = ExifOrientationOf(reader.transformation());
  m.orientation =
      reported != 1 ? reported : ExifOrientation(m.blocks.exif.data(), m.blocks.exif.size());
  return m;
}

// Whether a colour space Qt reports is sRGB. A PNG's gAMA of 1/2.2 with sRGB's primaries, which
// ImageMagick and many others write into every sRGB picture, is sRGB by libpng's convention and
// to browsers; Qt makes it a pure 2.2 curve, and converting from that would darken the shadows.
bool IsSRGB(const QColorSpace& space) {
  if (space == QColorSpace(QColorSpace::SRgb)) return true;
  // Qt takes cHRM's figures as custom primaries; its comparison allows for their rounding.
  return space.transferFunction() == QColorSpace::TransferFunction::Gamma &&
         std::abs(space.gamma() - 2.2F) < 0.01F &&
         space == QColorSpace(QColorSpace::Primaries::SRgb, space.gamma());
}

// The route for every file the table does not know: the image plug-ins decide by content.
// None when no plug-in knows the file.
std::unique_ptr<TGraphic> ReadThroughPlugins(const std::string& path, TOrientationUse use) {
  const QString name = QString::fromStdString(path);
  QImageReader reader(name);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) return nullptr;
  // The turn is ours to make, the same for every format, and only when asked for.
  reader.setAutoTransform(false);
  const TFileMetadata metadata = ReaderMetadata(reader, name);
  const QImage image = ToEightBits(ReadWithPlugins(reader));
  TBitmap picture = FromQImage(image, 0xFFFFFF);
  if (picture.Empty()) return nullptr;
  // A PNG profile that Qt could not take in is still one Little CMS can read.
  QByteArray qt_profile;
  const std::vector<uint8_t>* profile = &metadata.blocks.icc;
  // Qt's own sRGB needs no conversion: a pass over the whole picture saved.
  if (profile->empty() && !IsSRGB(image.colorSpace())) {
    qt_profile = image.colorSpace().iccProfile();
  }
  const auto* qt_bytes = reinterpret_cast<const uint8_t*>(qt_profile.constData());
  if (profile->empty()) {
    ConvertToSRGB(picture, qt_bytes, static_cast<size_t>(qt_profile.size()));
  } else {
    ConvertToSRGB(picture, profile->data(), profile->size());
  }
  if (use == TOrientationUse::kFollow) {
    picture = OrientBitmap(std::move(picture), metadata.orientation);
  }
  return std::make_unique<TBitmap>(std::move(picture));
}

template <class T>
std::unique_ptr<TGraphic> LoadWithClass(const std::string& path) {
  auto graphic = std::make_unique<T>();
  graphic->LoadFromFile(path);
  return graphic;
}

}  // namespace

void TIcon::LoadFromStream(TStream& stream) {
  std::vector<uint8_t> bytes(static_cast<size_t>(stream.Remaining()));
  stream.ReadBuffer(bytes.data(), bytes.size());
  QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer, "ico");
  // Windows shows the 32 × 32 entry of an icon at its standard size; without one, the largest.
  int best = 0;
  int best_area = -1;
  const int entries = std::clamp(reader.imageCount(), 1, kMaxIconEntries);
  for (int i = 0; i < entries; ++i) {
    if (!reader.jumpToImage(i)) break;
    const QSize size = reader.size();
    const int area =
        size.width() == 32 && size.height() == 32 ? 1 << 30 : size.width() * size.height();
    if (area > best_area) {
      best_area = area;
      best = i;
    }
  }
  reader.jumpToImage(best);
  const QImage image = ReadWithPlugins(reader).convertToFormat(QImage::Format_ARGB32);
  TBitmap picture(image.width(), image.height(), TPixelFormat::pf32bit);
  for (int y = 0; y < image.height(); ++y) {
    std::copy_n(image.constScanLine(y), 4 * image.width(), picture.ScanLine(y));
  }
  picture_ = std::move(picture);
}

void TIcon::SaveToStream(TStream& stream) const {
  Draw24().SaveToStream(stream);
}

TBitmap TIcon::Draw24() const {
  TBitmap out(picture_.Width(), picture_.Height(), TPixelFormat::pf24bit);
  for (int y = 0; y < picture_.Height(); ++y) {
    const uint8_t* in = picture_.ScanLine(y);
    uint8_t* row = out.ScanLine(y);
    for (int x = 0; x < picture_.Width(); ++x) {
      const int a = in[4 * x + 3];
      for (int c = 0; c < 3; ++c) {
        row[3 * x + c] = static_cast<uint8_t>((in[4 * x + c] * a + 255 * (255 - a) + 127) / 255);
      }
    }
  }
  return out;
}

QImage ToEightBits(QImage image) {
  const QImage::Format format = image.format();
  if (format == QImage::Format_RGBA64_Premultiplied) {
    image = image.convertToFormat(QImage::Format_RGBA64);
  }
  QImage::Format target;
  int words = 4;
  switch (image.format()) {
    case QImage::Format_Grayscale16:
      target = QImage::Format_Grayscale8;
      words = 1;
      break;
    case QImage::Format_RGBX64:
      target = QImage::Format_RGBX8888;
      break;
    case QImage::Format_RGBA64:
      target = QImage::Format_RGBA8888;
      break;
    default:
      return image;
  }
  QImage out(image.size(), target);
  if (out.isNull()) throw EDIBUtilsError(picture_text::kIOError);
  for (int y = 0; y < image.height(); ++y) {
    const auto* in = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
    uchar* row = out.scanLine(y);
    for (int i = 0; i < image.width() * words; ++i) {
      row[i] = static_cast<uchar>((uint32_t{in[i]} * 255 + 32767) / 65535);
    }
  }
  out.setColorSpace(image.colorSpace());
  return out;
}

void AllowImageReaderPixelLimit() {
  // In megabytes, at the deepest pixels a plug-in makes: four 32-bit float channels.
  const int64_t megabytes = PicturePixelLimit() * 16 / (int64_t{1} << 20);
  QImageReader::setAllocationLimit(static_cast<int>(std::clamp<int64_t>(megabytes, 1, INT_MAX)));
}

std::unique_ptr<TBitmap> MetafileToBitmap(const TMetafile* metafile, TPixelFormat format,
                                          TOptionalColor background,
                                          std::optional<std::pair<int, int>> size) {
  if (metafile == nullptr || metafile->Empty()) return nullptr;
  const int n = metafile->PaletteEntries();
  TPixelFormat target = format;
  bool with_palette = false;
  if (n > 0) {
    const TPixelFormat k = n == 1   ? TPixelFormat::pf1bit
                           : n < 17 ? TPixelFormat::pf4bit
                                    : TPixelFormat::pf8bit;
    if (format == TPixelFormat::pf1bit ||
        (format == TPixelFormat::pf4bit && k == TPixelFormat::pf8bit) ||
        (format == TPixelFormat::pfCustom && !background)) {
      target = k;
    }
    with_palette = target == TPixelFormat::pf1bit || target == TPixelFormat::pf4bit ||
                   target == TPixelFormat::pf8bit;
    if (!with_palette) target = TPixelFormat::pfDevice;
  } else if (format == TPixelFormat::pfCustom) {
    target = TPixelFormat::pf24bit;
  }
  const auto [width, height] = size.value_or(std::pair{metafile->Width(), metafile->Height()});
  if (width <= 0 || height <= 0) return nullptr;
  auto bitmap =
      std::make_unique<TBitmap>(metafile->Render(width, height, background.value_or(0xFFFFFF)));
  if (with_palette) bitmap->SetPalette(CopyPalette(metafile->Palette()));
  if (target != TPixelFormat::pf24bit) bitmap->SetPixelFormat(target);
  return bitmap;
}

std::unique_ptr<TGraphic> TQtPictureDesktop::LoadThroughPlugins(const std::string& path,
                                                                TOrientationUse use) const {
  return ReadThroughPlugins(path, use);
}

TFileMetadata TQtPictureDesktop::PluginMetadata(const std::string& path) const {
  const QString name = QString::fromStdString(path);
  QImageReader reader(name);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) return {};
  return ReaderMetadata(reader, name);
}

std::optional<std::pair<int, int>> TQtPictureDesktop::PluginPictureSize(
    const std::string& path) const {
  const QSize size = QImageReader(QString::fromStdString(path)).size();
  if (!size.isValid()) return std::nullopt;
  return std::pair{size.width(), size.height()};
}

std::vector<std::string> TQtPictureDesktop::PluginExtensions() const {
  std::vector<std::string> extensions;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    std::string extension(1, '.');
    extension += format.toLower().toStdString();
    extensions.push_back(std::move(extension));
  }
  return extensions;
}

void TQtPictureDesktop::PrepareForMetafiles() const {
  if (!make_application_ || QGuiApplication::instance() != nullptr) return;
  // The program never shows a window.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "pelora-cli";
  static char* argv[] = {name, nullptr};
  // Lives until the process ends; the program's pictures may use it to the last line.
  static QGuiApplication* application = new QGuiApplication(argc, argv);
  (void)application;
}

std::unique_ptr<TGraphic> TQtPictureDesktop::LoadMetafile(const std::string& path) const {
  return LoadWithClass<TMetafile>(path);
}

std::unique_ptr<TGraphic> TQtPictureDesktop::LoadIcon(const std::string& path) const {
  return LoadWithClass<TIcon>(path);
}

bool TQtPictureDesktop::EnhancedMetafile(const TGraphic& metafile) const {
  return static_cast<const TMetafile&>(metafile).Enhanced();
}

int TQtPictureDesktop::MetafilePaletteEntries(const TGraphic& metafile) const {
  return static_cast<const TMetafile&>(metafile).PaletteEntries();
}

std::unique_ptr<TBitmap> TQtPictureDesktop::RenderMetafile(
    const TGraphic& metafile, TPixelFormat format, TOptionalColor background,
    std::optional<std::pair<int, int>> size) const {
  return MetafileToBitmap(static_cast<const TMetafile*>(&metafile), format, background, size);
}

TBitmap TQtPictureDesktop::DrawIcon(const TGraphic& icon) const {
  return static_cast<const TIcon&>(icon).Draw24();
}

std::vector<uint8_t> TQtPictureDesktop::EncodePNG(const TBitmap& picture) const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!ToQImage(picture).save(&buffer, "PNG")) throw EStreamError("Cannot make the PNG file");
  return {bytes.begin(), bytes.end()};
}

const TPictureDesktop& QtPictureDesktop() {
  static const TQtPictureDesktop desktop(false);
  return desktop;
}

namespace {

// Whatever links the Qt routes uses them from its start (see pelora_picture_gui's link options).
[[maybe_unused]] const bool kQtDesktopInUse = (UsePictureDesktop(QtPictureDesktop()), true);

}  // namespace

}  // namespace pelora

// The symbol the link options name so that this file is always linked with the Qt routes.
extern "C" void pelora_qt_picture_routes() {}
