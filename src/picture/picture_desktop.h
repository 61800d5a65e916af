#pragma once
// What reading and showing pictures needs of the desktop platform: its image plug-ins (PNG, GIF,
// TIFF and the rest), its icon reader, its painter for metafiles and their text, and its PNG
// writer. The window and everything that links the platform's picture routes have it from the
// start; pelora-cli opens it at the first picture or command that needs it, so that the many
// runs that only touch bitmaps and JPEG files start without the platform's libraries.
//
// Use:
//   const TPictureDesktop& desktop = PictureDesktop();  // raises EDIBUtilsError if none
//   std::unique_ptr<TGraphic> icon = desktop.LoadIcon(path);
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/bitmap/bitmap.h"
#include "platform/metadata/metadata.h"

namespace pelora {

// A colour as 0xRRGGBB; no value stands for the platform's clNone.
using TOptionalColor = std::optional<uint32_t>;

// Whether a picture is shown upright as its EXIF Orientation says, or with its pixels as stored.
enum class TOrientationUse { kFollow, kIgnore };

// The metadata blocks of a picture file (JPEG segments, PNG chunks; for other plug-in formats
// the profile and orientation the plug-in reports, as an EXIF-less orientation in `orientation`).
struct TFileMetadata {
  TEmbeddedMetadata blocks;
  int orientation = 1;
};

class TPictureDesktop {
 public:
  virtual ~TPictureDesktop() = default;

  // A file the plug-ins know, as a 24-bit bitmap in sRGB, upright unless told otherwise; none
  // when no plug-in knows the file. A picture they know but refuse fails with their reason.
  virtual std::unique_ptr<TGraphic> LoadThroughPlugins(const std::string& path,
                                                       TOrientationUse use) const = 0;
  // The metadata of a file the plug-ins know (empty for one they do not).
  virtual TFileMetadata PluginMetadata(const std::string& path) const = 0;
  // The plug-ins' picture size of a file, without reading its pixels; none when unknown.
  virtual std::optional<std::pair<int, int>> PluginPictureSize(const std::string& path) const = 0;
  // The extensions of every format the plug-ins read, lower case with the dot.
  virtual std::vector<std::string> PluginExtensions() const = 0;

  // Makes ready, on the program's main thread, what drawing metafile text needs (the fonts of a
  // GUI application, where the program has none of its own).
  virtual void PrepareForMetafiles() const = 0;
  virtual std::unique_ptr<TGraphic> LoadMetafile(const std::string& path) const = 0;
  virtual std::unique_ptr<TGraphic> LoadIcon(const std::string& path) const = 0;

  // Of a graphic of kind kMetafile: whether it is enhanced (EMF), its palette, and the metafile
  // rendered into a new bitmap as MetafileToBitmap does (none for an empty one).
  virtual bool EnhancedMetafile(const TGraphic& metafile) const = 0;
  virtual int MetafilePaletteEntries(const TGraphic& metafile) const = 0;
  virtual std::unique_ptr<TBitmap> RenderMetafile(
      const TGraphic& metafile, TPixelFormat format, TOptionalColor background,
      std::optional<std::pair<int, int>> size = std::nullopt) const = 0;
  // A graphic of kind kIcon drawn at (0,0) on a new 24-bit bitmap, white where it is clear.
  virtual TBitmap DrawIcon(const TGraphic& icon) const = 0;

  // The picture as a PNG file.
  virtual std::vector<uint8_t> EncodePNG(const TBitmap& picture) const = 0;
};

// Makes `desktop` the one PictureDesktop() gives; it must live as long as the program.
void UsePictureDesktop(const TPictureDesktop& desktop);
// A program that does not link the desktop says how to open it at its first use.
void SetPictureDesktopOpener(void (*open)());
// The desktop in use, opened now if it was not yet; raises EDIBUtilsError when there is none.
const TPictureDesktop& PictureDesktop();

}  // namespace pelora
