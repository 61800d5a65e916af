#include "picture/qt/picture_route.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cctype>

#include "picture/bitmap_ex.h"
#include "picture/picture_error.h"
#include "platform/codec/codec.h"
#include "platform/gdi/qimage_bridge.h"
#include "platform/metafile/metafile.h"
#include "platform/stream/stream.h"

namespace pelora {

namespace {

// Of an icon file's entries only the first 256 are weighed for the one to show: the header
// counts entries in 16 bits, and Qt's reader walks the directory anew for each one, so a 1 KB
// file claiming 37522 entries held the reader for seconds; real icons have a handful.
constexpr int kMaxIconEntries = 256;

// Reads one image through Qt's plug-ins, refusing sizes the pixel guard refuses before any
// pixel is allocated.
QImage ReadWithPlugins(QImageReader& reader) {
  const QSize size = reader.size();
  if (size.isValid()) CheckPixelAllocation(size.width(), size.height(), 32);
  QImage image = reader.read();
  if (image.isNull()) throw EDIBUtilsError(picture_text::kIOError);
  return image;
}

// The route for every file the table does not know: the image plug-ins decide by content.
std::unique_ptr<TGraphic> LoadThroughPlugins(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  reader.setDecideFormatFromContent(true);
  TBitmap picture = FromQImage(ReadWithPlugins(reader), 0xFFFFFF);
  if (picture.Empty()) return nullptr;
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

// WebP, AVIF and JPEG XL files go through the libraries the comparison codes with, so a file
// opens with the pixels its reference decoder gives.
std::unique_ptr<TGraphic> LoadCodecFile(const std::string& path, TCodec codec) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  return std::make_unique<TBitmap>(DecodePicture(codec, bytes.data(), bytes.size()));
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

std::unique_ptr<TGraphic> LoadPicture(const std::string& path, bool decode_jpeg) {
  const int index = PictureExtensionIndex(path);
  std::unique_ptr<TGraphic> graphic;
  if (index < 0) {
    try {
      graphic = LoadThroughPlugins(path);
    } catch (const std::exception&) {
      // Like the object route it stands for, a refusal here only means the next loader runs.
    }
  } else if (index <= 1) {
    graphic = LoadBitmapFile(path);
  }
  if (!graphic) {
    switch (index) {
      case 0:
      case 1:
        graphic = LoadWithClass<TBitmap>(path);
        break;
      case 2:
      case 3: {
        auto jpeg = std::make_unique<TJPEGImage>();
        jpeg->LoadFromFile(path);
        // The picture is shown at once, so data that cannot decode fails the open here.
        if (decode_jpeg) jpeg->DIBNeeded();
        graphic = std::move(jpeg);
        break;
      }
      case 4:
      case 5:
        graphic = LoadWithClass<TMetafile>(path);
        break;
      case 6:
        graphic = LoadWithClass<TIcon>(path);
        break;
      case 7:
        graphic = LoadCodecFile(path, TCodec::kWebP);
        break;
      case 8:
        graphic = LoadCodecFile(path, TCodec::kAvif);
        break;
      case 9:
        graphic = LoadCodecFile(path, TCodec::kJxl);
        break;
      default:
        throw EDIBUtilsError("Unknown picture file extension (" + LowerExtension(path) + ")");
    }
  }
  if (!graphic || graphic->Empty()) throw EDIBUtilsError(picture_text::kIOError);
  return graphic;
}

std::string PictureKind(const TGraphic& graphic, const std::string& path) {
  if (dynamic_cast<const TJPEGImage*>(&graphic) != nullptr) return "jpeg";
  if (dynamic_cast<const TIcon*>(&graphic) != nullptr) return "ico";
  if (const auto* metafile = dynamic_cast<const TMetafile*>(&graphic)) {
    return metafile->Enhanced() ? "emf" : "wmf";
  }
  const int index = PictureExtensionIndex(path);
  if (dynamic_cast<const TBitmap*>(&graphic) != nullptr)
    return index == 0 || index == 1 ? "bmp" : "other";
  return "other";
}

TPictureFacts DescribePicture(const TGraphic& graphic) {
  TPictureFacts facts;
  const TBitmap* pixels = dynamic_cast<const TBitmap*>(&graphic);
  std::shared_ptr<const TBitmap> decoded;
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&graphic)) {
    decoded = jpeg->DecodedBitmap();
    pixels = decoded.get();
  }
  if (pixels != nullptr) {
    facts.bits = pixels->BitCount();
    facts.colors = facts.bits <= 8 ? pixels->Palette().size() : 0;
  } else if (dynamic_cast<const TIcon*>(&graphic) != nullptr) {
    facts.bits = 32;
  } else if (const auto* metafile = dynamic_cast<const TMetafile*>(&graphic)) {
    facts.colors = static_cast<size_t>(metafile->PaletteEntries());
  }
  return facts;
}

TBitmap* ToBitmapPicture(std::unique_ptr<TGraphic>& graphic, TPixelFormat format,
                         TOptionalColor background) {
  if (!graphic || graphic->Empty()) return nullptr;
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic.get())) return bitmap;
  if (const auto* metafile = dynamic_cast<const TMetafile*>(graphic.get())) {
    if (std::unique_ptr<TBitmap> bitmap = MetafileToBitmap(metafile, format, background)) {
      graphic = std::move(bitmap);
    }
  } else if (auto* icon = dynamic_cast<TIcon*>(graphic.get())) {
    auto bitmap = std::make_unique<TBitmap>(icon->Draw24());
    if (!bitmap->Empty()) graphic = std::move(bitmap);
  } else if (auto* jpeg = dynamic_cast<TJPEGImage*>(graphic.get())) {
    auto bitmap = std::make_unique<TBitmap>(jpeg->Bitmap());
    if (format != TPixelFormat::pfCustom) bitmap->SetPixelFormat(format);
    if (!bitmap->Empty()) graphic = std::move(bitmap);
  }
  return dynamic_cast<TBitmap*>(graphic.get());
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
  const auto* metafile = dynamic_cast<const TMetafile*>(source.get());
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
  if (const auto* metafile = dynamic_cast<const TMetafile*>(&source)) {
    if (!AssignMetafileToJpeg(j, *metafile, background)) {
      throw EDIBUtilsError("The metafile cannot be rendered");
    }
  } else if (auto* bitmap = dynamic_cast<TBitmap*>(&source)) {
    j.Assign(*bitmap);
  } else if (auto* jpeg = dynamic_cast<TJPEGImage*>(&source)) {
    // The view has shown the source before the preview runs, so its pixels are decoded.
    jpeg->DIBNeeded();
    j.Assign(*jpeg);
  } else {
    throw EDIBUtilsError("No picture to compress");
  }
}

std::vector<TRGBQuad> CopyPalette(const std::vector<TRGBQuad>& palette) {
  const size_t n = std::min<size_t>(palette.size(), 256);
  return {palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace pelora
