#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "picture/picture_load.h"
#include "platform/bitmap/bitmap.h"

namespace pelora {

class TMetafile;

// The desktop's picture routes through Qt (see picture_desktop.h). Linking this file makes them
// the ones in use from the program's start. A program without an application object of its
// own (pelora-cli) has one made, offscreen, when it prepares for metafiles.
class TQtPictureDesktop final : public TPictureDesktop {
 public:
  explicit TQtPictureDesktop(bool make_application) : make_application_(make_application) {}
  std::unique_ptr<TGraphic> LoadThroughPlugins(const std::string& path,
                                               TOrientationUse use) const override;
  TFileMetadata PluginMetadata(const std::string& path) const override;
  std::optional<std::pair<int, int>> PluginPictureSize(const std::string& path) const override;
  std::vector<std::string> PluginExtensions() const override;
  void PrepareForMetafiles() const override;
  std::unique_ptr<TGraphic> LoadMetafile(const std::string& path) const override;
  std::unique_ptr<TGraphic> LoadIcon(const std::string& path) const override;
  bool EnhancedMetafile(const TGraphic& metafile) const override;
  int MetafilePaletteEntries(const TGraphic& metafile) const override;
  std::unique_ptr<TBitmap> RenderMetafile(
      const TGraphic& metafile, TPixelFormat format, TOptionalColor background,
      std::optional<std::pair<int, int>> size = std::nullopt) const override;
  TBitmap DrawIcon(const TGraphic& icon) const override;
  std::vector<uint8_t> EncodePNG(const TBitmap& picture) const override;

 private:
  bool make_application_;
};

// An icon file: the image Windows would show at the standard 32 × 32 size (else the largest),
// read through Qt's ICO plug-in, with its transparency.
class TIcon : public TReadableGraphic {
 public:
  static constexpr TGraphicKind kKind = TGraphicKind::kIcon;
  TGraphicKind Kind() const override { return kKind; }
  int Width() const override { return picture_.Width(); }
  int Height() const override { return picture_.Height(); }
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  // The icon drawn at (0,0) on a new 24-bit bitmap of its size, white where it is transparent.
  TBitmap Draw24() const;

 private:
  TBitmap picture_;  // 32 bits, alpha in the fourth byte
};

// A picture of 16 bits a channel (grey, RGB, RGBA) in 8, each channel at its nearest level,
// v × 255 / 65535 rounded (Qt's own reduction adds a bias that takes some values to the level
// above); any other picture as it is.
QImage ToEightBits(QImage image);

// Qt's image readers refuse any picture over their own allocation limit (128 MB); this gives
// them the pixel guard's limit instead. Called before every read through them.
void AllowImageReaderPixelLimit();

// A metafile rendered into a new bitmap (none for no or an empty metafile): at `size` or its
// own, over the background (white under none). A metafile with a palette gives a palette
// format where the request allows one (1 bit for one colour, 4 up to 16, else 8) and keeps the
// platform's default format otherwise; without a palette the requested format, 24 bits for
// pfCustom.
std::unique_ptr<TBitmap> MetafileToBitmap(const TMetafile* metafile, TPixelFormat format,
                                          TOptionalColor background,
                                          std::optional<std::pair<int, int>> size = std::nullopt);

}  // namespace pelora
