#include "picture/qt/picture_route.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>

#include "picture/bitmap_ex.h"
#include "picture/bitmap_load.h"
#include "picture/picture_error.h"
#include "platform/bitmap/orientation.h"
#include "platform/codec/codec.h"
#include "platform/colour/icc.h"
#include "platform/gdi/qimage_bridge.h"
#include "platform/input_limits.h"
#include "platform/jpeg/jpeg_metadata.h"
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
TFileMetadata PluginMetadata(QImageReader& reader, const QString& path) {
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
std::unique_ptr<TGraphic> LoadThroughPlugins(const std::string& path, TOrientationUse use) {
  const QString name = QString::fromStdString(path);
  QImageReader reader(name);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) return nullptr;
  // The turn is ours to make, the same for every format, and only when asked for.
  reader.setAutoTransform(false);
  const TFileMetadata metadata = PluginMetadata(reader, name);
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

std::unique_ptr<TGraphic> LoadBitmapFile(const std::string& path) {
  try {
    auto bitmap = std::make_unique<TBitmapEX>();
    bitmap->LoadFromFile(path);
    if (!bitmap->Empty()) return bitmap;
  } catch (const std::exception&) {
    // The own reader refused the file; the platform's plain loader has its turn below.
  }
  return nullptr;
}

// The codec of the WebP, AVIF and JPEG XL routes.
std::optional<TCodec> SourceCodec(TPictureRoute route) {
  switch (route) {
    case TPictureRoute::kWebP:
      return TCodec::kWebP;
    case TPictureRoute::kAvif:
      return TCodec::kAvif;
    case TPictureRoute::kJxl:
      return TCodec::kJxl;
    default:
      return std::nullopt;
  }
}

// WebP, AVIF and JPEG XL files go through the libraries the comparison codes with, so a file
// opens with the pixels its reference decoder gives.
std::unique_ptr<TGraphic> LoadCodecFile(const std::string& path, TCodec codec,
                                        TOrientationUse use) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  return std::make_unique<TBitmap>(
      DecodeSourcePicture(codec, bytes.data(), bytes.size(), use == TOrientationUse::kFollow));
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

std::unique_ptr<TGraphic> LoadPicture(const std::string& path, bool decode_jpeg,
                                      TOrientationUse orientation) {
  const TPictureRoute route = PictureRoute(path);
  std::unique_ptr<TGraphic> graphic;
  if (route == TPictureRoute::kPlugins) {
    // A format the plug-ins know fails with their reason (a picture too large names its size);
    // one they do not know gets the extension message below.
    graphic = LoadThroughPlugins(path, orientation);
  } else if (route == TPictureRoute::kBitmap) {
    graphic = LoadBitmapFile(path);
  }
  if (!graphic) {
    switch (route) {
      case TPictureRoute::kBitmap: {
        auto bitmap = std::make_unique<TBitmap>();
        LoadBitmapFromFile(*bitmap, path);
        graphic = std::move(bitmap);
        break;
      }
      case TPictureRoute::kJPEG: {
        auto jpeg = std::make_unique<TJPEGImage>();
        jpeg->SetFollowOrientation(orientation == TOrientationUse::kFollow);
        jpeg->LoadFromFile(path);
        // The picture is shown at once, so data that cannot decode fails the open here.
        if (decode_jpeg) jpeg->DIBNeeded();
        graphic = std::move(jpeg);
        break;
      }
      case TPictureRoute::kMetafile:
        graphic = LoadWithClass<TMetafile>(path);
        break;
      case TPictureRoute::kIcon:
        graphic = LoadWithClass<TIcon>(path);
        break;
      case TPictureRoute::kWebP:
      case TPictureRoute::kAvif:
      case TPictureRoute::kJxl:
        graphic = LoadCodecFile(path, *SourceCodec(route), orientation);
        break;
      case TPictureRoute::kPlugins:
        throw EDIBUtilsError("Unknown picture file extension (" + LowerExtension(path) + ")");
    }
  }
  if (!graphic || graphic->Empty()) throw EDIBUtilsError(picture_text::kIOError);
  return graphic;
}

TFileMetadata ReadFileMetadata(const std::string& path) {
  TFileMetadata m;
  const TPictureRoute route = PictureRoute(path);
  if (route == TPictureRoute::kJPEG) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    try {
      m.blocks = ReadJPEGMetadata(bytes.data(), bytes.size());
    } catch (const EJPEGError&) {
      // A file whose header does not parse has no metadata to tell of; opening it says why.
      return m;
    }
    m.orientation = ExifOrientation(m.blocks.exif.data(), m.blocks.exif.size());
  } else if (const std::optional<TCodec> codec = SourceCodec(route)) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const TSourceFacts facts = SourceFacts(*codec, bytes.data(), bytes.size());
    m.blocks = facts.blocks;
    m.orientation = facts.orientation;
  } else if (route == TPictureRoute::kPlugins) {
    const QString name = QString::fromStdString(path);
    QImageReader reader(name);
    reader.setDecideFormatFromContent(true);
    if (reader.canRead()) m = PluginMetadata(reader, name);
  }
  return m;
}

TPictureMetadata DescribeFileMetadata(const std::string& path) {
  const TFileMetadata m = ReadFileMetadata(path);
  TPictureMetadata d;
  d.orientation = m.orientation;
  d.has_icc = !m.blocks.icc.empty();
  d.icc_description = IccDescription(m.blocks.icc.data(), m.blocks.icc.size());
  d.bytes = m.blocks.bytes;
  return d;
}

std::vector<uint8_t> WithSourceMetadata(const std::vector<uint8_t>& jpeg,
                                        const std::string& source_path, TOrientationUse use) {
  const TFileMetadata source = ReadFileMetadata(source_path);
  const std::vector<uint8_t>& exif = source.blocks.exif;
  return InsertJPEGMetadata(jpeg,
                            ExifForCopy(exif.data(), exif.size(), use == TOrientationUse::kFollow),
                            source.blocks.xmp);
}

std::string PictureKind(const TGraphic& graphic, const std::string& path) {
  switch (graphic.Kind()) {
    case TGraphicKind::kJPEG:
      return "jpeg";
    case TGraphicKind::kIcon:
      return "ico";
    case TGraphicKind::kMetafile:
      return static_cast<const TMetafile&>(graphic).Enhanced() ? "emf" : "wmf";
    case TGraphicKind::kBitmap:
      return PictureRoute(path) == TPictureRoute::kBitmap ? "bmp" : "other";
    case TGraphicKind::kBigBitmap:
      break;
  }
  return "other";
}

TPictureFacts DescribePicture(const TGraphic& graphic) {
  TPictureFacts facts;
  const TBitmap* pixels = nullptr;
  std::shared_ptr<const TBitmap> decoded;
  switch (graphic.Kind()) {
    case TGraphicKind::kBitmap:
      pixels = &static_cast<const TBitmap&>(graphic);
      break;
    case TGraphicKind::kJPEG:
      decoded = static_cast<const TJPEGImage&>(graphic).DecodedBitmap();
      pixels = decoded.get();
      break;
    case TGraphicKind::kIcon:
      facts.bits = 32;
      break;
    case TGraphicKind::kMetafile:
      facts.colors = static_cast<size_t>(static_cast<const TMetafile&>(graphic).PaletteEntries());
      break;
    case TGraphicKind::kBigBitmap:
      break;
  }
  if (pixels != nullptr) {
    facts.bits = pixels->BitCount();
    facts.colors = facts.bits <= 8 ? pixels->Palette().size() : 0;
  }
  return facts;
}

TBitmap* ToBitmapPicture(std::unique_ptr<TGraphic>& graphic, TPixelFormat format,
                         TOptionalColor background) {
  if (!graphic || graphic->Empty()) return nullptr;
  std::unique_ptr<TBitmap> bitmap;
  switch (graphic->Kind()) {
    case TGraphicKind::kBitmap:
      return static_cast<TBitmap*>(graphic.get());
    case TGraphicKind::kMetafile:
      // A rendered metafile takes its place even when empty, as an empty picture.
      if (auto rendered =
              MetafileToBitmap(static_cast<const TMetafile*>(graphic.get()), format, background)) {
        graphic = std::move(rendered);
      }
      break;
    case TGraphicKind::kIcon:
      bitmap = std::make_unique<TBitmap>(static_cast<const TIcon&>(*graphic).Draw24());
      break;
    case TGraphicKind::kJPEG:
      bitmap = std::make_unique<TBitmap>(static_cast<TJPEGImage&>(*graphic).Bitmap());
      if (format != TPixelFormat::pfCustom) bitmap->SetPixelFormat(format);
      break;
    case TGraphicKind::kBigBitmap:
      break;
  }
  if (bitmap && !bitmap->Empty()) graphic = std::move(bitmap);
  return GraphicAs<TBitmap>(graphic.get());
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

bool AssignMetafileToJpeg(TJPEGImage& jpeg, const TMetafile& metafile, TOptionalColor background) {
  const std::unique_ptr<TBitmap> bitmap =
      MetafileToBitmap(&metafile, TPixelFormat::pfCustom, background);
  if (!bitmap) return false;
  try {
    jpeg.Assign(*bitmap);
  } catch (const std::exception&) {
    return false;
  }
  return jpeg.HasBitmap();
}

TBitmap* EditSourceBitmap(std::unique_ptr<TGraphic>& source,
                          std::optional<std::pair<int, int>> new_size, uint32_t background,
                          bool& done) {
  done = false;
  const auto* metafile = GraphicAs<const TMetafile>(source.get());
  if (new_size && metafile != nullptr) {
    done = true;
    const auto [w, h] = *new_size;
    if (w != metafile->Width() || h != metafile->Height()) {
      std::unique_ptr<TBitmap> bitmap =
          MetafileToBitmap(metafile, TPixelFormat::pf24bit, background, std::pair{w, h});
      if (bitmap) source = std::move(bitmap);
    }
  }
  return ToBitmapPicture(source, TPixelFormat::pf24bit, background);
}

void TakeSourcePicture(TJPEGImage& j, TGraphic& source, uint32_t background) {
  switch (source.Kind()) {
    case TGraphicKind::kMetafile:
      if (!AssignMetafileToJpeg(j, static_cast<const TMetafile&>(source), background)) {
        throw EDIBUtilsError("The metafile cannot be rendered");
      }
      return;
    case TGraphicKind::kBitmap:
      j.Assign(static_cast<const TBitmap&>(source));
      return;
    case TGraphicKind::kJPEG: {
      // The view has shown the source before the preview runs, so its pixels are decoded.
      auto& jpeg = static_cast<TJPEGImage&>(source);
      jpeg.DIBNeeded();
      j.Assign(jpeg);
      return;
    }
    case TGraphicKind::kIcon:
    case TGraphicKind::kBigBitmap:
      break;
  }
  throw EDIBUtilsError("No picture to compress");
}

std::vector<TRGBQuad> CopyPalette(const std::vector<TRGBQuad>& palette) {
  const size_t n = std::min<size_t>(palette.size(), 256);
  return {palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace pelora
