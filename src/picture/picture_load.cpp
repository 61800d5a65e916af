/*
 * Picks a loader by the file's extension route: bitmaps, JPEG and the WebP, AVIF and JPEG XL
 * codecs are read here, while plug-in formats, metafiles and icons go to the desktop. A loaded
 * TGraphic then passes through helpers that name its kind, count its bits and palette, or replace
 * it in place with a TBitmap, with the desktop rendering metafiles and drawing icons. Metadata is
 * read by the same route.
 */
#include "picture/picture_load.h"

#include <algorithm>
#include <exception>

#include "picture/bitmap_ex.h"
#include "picture/bitmap_load.h"
#include "picture/picture_error.h"
#include "platform/codec/codec.h"
#include "platform/colour/icc.h"
#include "platform/jpeg/jpeg_metadata.h"
#include "platform/metadata/exif.h"
#include "platform/stream/stream.h"

namespace pelora {

namespace {

// Gives null both when the own reader throws and when it loads an empty bitmap, so in either case
// LoadPicture falls back to LoadBitmapFromFile.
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
  // The whole file is read into memory and decoded at once; nothing here catches a read or decode
  // failure, so it reaches LoadPicture's caller.
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  return std::make_unique<TBitmap>(
      DecodeSourcePicture(codec, bytes.data(), bytes.size(), use == TOrientationUse::kFollow));
}

}  // namespace

std::unique_ptr<TGraphic> LoadPicture(const std::string& path, bool decode_jpeg,
                                      TOrientationUse orientation) {
  const TPictureRoute route = PictureRoute(path);
  std::unique_ptr<TGraphic> graphic;
  if (route == TPictureRoute::kPlugins) {
    // A format the plug-ins know fails with their reason (a picture too large names its size);
    // one they do not know gets the extension message below.
    graphic = PictureDesktop().LoadThroughPlugins(path, orientation);
  } else if (route == TPictureRoute::kBitmap) {
    graphic = LoadBitmapFile(path);
  }
  // For kPlugins a null graphic means no plug-in knows the file; for kBitmap it means the own
  // reader gave nothing; every other route is loaded only here.
  if (!graphic) {
    switch (route) {
      case TPictureRoute::kBitmap: {
        auto bitmap = std::make_unique<TBitmap>();
        // A failure of this plain loader propagates as its own exception, with no further
        // fallback.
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
        graphic = PictureDesktop().LoadMetafile(path);
        break;
      case TPictureRoute::kIcon:
        graphic = PictureDesktop().LoadIcon(path);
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
  // A route that yields an empty picture fails here with the fixed IO Error text.
  if (!graphic || graphic->Empty()) throw EDIBUtilsError(picture_text::kIOError);
  return graphic;
}

// The bitmap, metafile and icon routes keep the default: empty blocks and orientation 1.
TFileMetadata ReadFileMetadata(const std::string& path) {
  TFileMetadata m;
  const TPictureRoute route = PictureRoute(path);
  if (route == TPictureRoute::kJPEG) {
    // ReadWholeFile sits outside the try, so an unreadable file raises instead of giving empty
    // metadata.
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
    m = PictureDesktop().PluginMetadata(path);
  }
  return m;
}

TPictureMetadata DescribeFileMetadata(const std::string& path) {
  const TFileMetadata m = ReadFileMetadata(path);
  TPictureMetadata d;
  d.orientation = m.orientation;
  // has_icc depends only on whether profile bytes exist; a description is asked for even when they
  // do not.
  d.has_icc = !m.blocks.icc.empty();
  d.icc_description = IccDescription(m.blocks.icc.data(), m.blocks.icc.size());
  d.bytes = m.blocks.bytes;
  return d;
}

std::vector<uint8_t> WithSourceMetadata(const std::vector<uint8_t>& jpeg,
                                        const std::string& source_path, TOrientationUse use) {
  const TFileMetadata source = ReadFileMetadata(source_path);
  const std::vector<uint8_t>& exif = source.blocks.exif;
  // The XMP block goes in as read; only the EXIF passes through ExifForCopy.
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
      return PictureDesktop().EnhancedMetafile(graphic) ? "emf" : "wmf";
    case TGraphicKind::kBitmap:
      // A TBitmap counts as "bmp" only when the path has a bitmap extension, so a PNG from the
      // plug-ins or a decoded WebP, both TBitmaps, gives "other".
      return PictureRoute(path) == TPictureRoute::kBitmap ? "bmp" : "other";
    case TGraphicKind::kBigBitmap:
      break;
  }
  return "other";
}

TPictureFacts DescribePicture(const TGraphic& graphic) {
  TPictureFacts facts;
  const TBitmap* pixels = nullptr;
  // Keeps the JPEG's decoded bitmap alive while its bit count and palette are read through pixels.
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
      // An icon reports 32 bits and 0 colours without any look at its pixels.
      facts.bits = 32;
      break;
    case TGraphicKind::kMetafile:
      facts.colors = static_cast<size_t>(PictureDesktop().MetafilePaletteEntries(graphic));
      break;
    case TGraphicKind::kBigBitmap:
      break;
  }
  if (pixels != nullptr) {
    facts.bits = pixels->BitCount();
    // Palette entries are counted only up to 8 bits, so a 24-bit bitmap gives 0 colours whatever
    // palette it carries.
    facts.colors = facts.bits <= 8 ? pixels->Palette().size() : 0;
  }
  return facts;
}

std::unique_ptr<TGraphic> BitmapInPlaceOf(TGraphic& graphic, TPixelFormat format,
                                          TOptionalColor background) {
  std::unique_ptr<TBitmap> bitmap;
  switch (graphic.Kind()) {
    case TGraphicKind::kBitmap:
    case TGraphicKind::kBigBitmap:
      // Null tells ToBitmapPicture to keep the graphic as it is.
      return nullptr;
    case TGraphicKind::kMetafile:
      // A rendered metafile takes its place even when empty, as an empty picture.
      return PictureDesktop().RenderMetafile(graphic, format, background);
    case TGraphicKind::kIcon:
      bitmap = std::make_unique<TBitmap>(PictureDesktop().DrawIcon(graphic));
      break;
    case TGraphicKind::kJPEG:
      bitmap = std::make_unique<TBitmap>(static_cast<TJPEGImage&>(graphic).Bitmap());
      if (format != TPixelFormat::pfCustom) bitmap->SetPixelFormat(format);
      break;
  }
  // An empty drawn icon or JPEG bitmap gives null, so the original graphic is not replaced.
  if (!bitmap || bitmap->Empty()) return nullptr;
  return bitmap;
}

TBitmap* ToBitmapPicture(std::unique_ptr<TGraphic>& graphic, TPixelFormat format,
                         TOptionalColor background) {
  if (!graphic || graphic->Empty()) return nullptr;
  if (std::unique_ptr<TGraphic> bitmap = BitmapInPlaceOf(*graphic, format, background)) {
    // When the conversion gave nothing, graphic still holds the original here.
    graphic = std::move(bitmap);
  }
  return GraphicAs<TBitmap>(graphic.get());
}

bool AssignMetafileToJpeg(TJPEGImage& jpeg, const TGraphic& metafile, TOptionalColor background) {
  const std::unique_ptr<TBitmap> bitmap =
      PictureDesktop().RenderMetafile(metafile, TPixelFormat::pfCustom, background);
  if (!bitmap) return false;
  try {
    jpeg.Assign(*bitmap);
  } catch (const std::exception&) {
    return false;
  }
  // Success is judged by whether the JPEG holds a bitmap afterwards, not merely by Assign
  // returning.
  return jpeg.HasBitmap();
}

TBitmap* EditSourceBitmap(std::unique_ptr<TGraphic>& source,
                          std::optional<std::pair<int, int>> new_size, uint32_t background,
                          bool& done) {
  done = false;
  const TGraphic* metafile =
      source && source->Kind() == TGraphicKind::kMetafile ? source.get() : nullptr;
  // Only a resize of a metafile source sets done, even when the size already matches and nothing
  // is rendered here.
  if (new_size && metafile != nullptr) {
    done = true;
    const auto [w, h] = *new_size;
    // A 200×100 metafile asked for at 400×200 is rendered at 400×200 over the background; asked
    // for at 200×100 it is left to ToBitmapPicture, which renders it at its natural size.
    if (w != metafile->Width() || h != metafile->Height()) {
      std::unique_ptr<TBitmap> bitmap = PictureDesktop().RenderMetafile(
          *metafile, TPixelFormat::pf24bit, background, std::pair{w, h});
      // If the render gives nothing, the metafile stays, and ToBitmapPicture tries again at its
      // natural size.
      if (bitmap) source = std::move(bitmap);
    }
  }
  // The uint32_t background arrives as a set colour, never clNone.
  return ToBitmapPicture(source, TPixelFormat::pf24bit, background);
}

void TakeSourcePicture(TJPEGImage& j, const std::shared_ptr<TGraphic>& source,
                       uint32_t background) {
  // source must not be null, because it is dereferenced at once.
  switch (source->Kind()) {
    case TGraphicKind::kMetafile:
      if (!AssignMetafileToJpeg(j, *source, background)) {
        throw EDIBUtilsError("The metafile cannot be rendered");
      }
      return;
    case TGraphicKind::kBitmap:
      // The aliasing shared_ptr shares ownership of the whole source graphic while pointing at its
      // TBitmap, so the pixels live as long as either holder.
      j.Assign(std::shared_ptr<const TBitmap>(source, static_cast<const TBitmap*>(source.get())));
      return;
    case TGraphicKind::kJPEG: {
      // The view has shown the source before the preview runs, so its pixels are decoded.
      auto& jpeg = static_cast<TJPEGImage&>(*source);
      jpeg.DIBNeeded();
      j.Assign(jpeg);
      return;
    }
    case TGraphicKind::kIcon:
    // Icons and banded bitmaps fall through to the error; TakePreviewSource draws an icon itself
    // before it would reach here.
    case TGraphicKind::kBigBitmap:
      break;
  }
  throw EDIBUtilsError("No picture to compress");
}

std::vector<TRGBQuad> CopyPalette(const std::vector<TRGBQuad>& palette) {
  // A palette of 300 entries gives its first 256; a shorter one is copied whole.
  const size_t n = std::min<size_t>(palette.size(), 256);
  return {palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace pelora
