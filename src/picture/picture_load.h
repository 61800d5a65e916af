#pragma once
// Loading a picture file as the Open command does, and what follows from a loaded picture (its
// kind, facts and metadata, the bitmap or JPEG source made from it), without the desktop
// platform: bitmaps, JPEG, WebP, AVIF and JPEG XL files are read here; the plug-ins' formats,
// icons and metafiles through the desktop (picture_desktop.h) when they come.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "picture/extension.h"
#include "picture/picture_desktop.h"
#include "platform/bitmap/bitmap.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/metadata/metadata.h"

namespace pelora {

// Loads a picture file by its extension the way the Open command does: bitmaps by the own
// reader (then the plain loader), JPEG, metafiles and icons by their classes, WebP, AVIF and
// JPEG XL by their libraries into a 24-bit bitmap, anything else
// through the image plug-ins into a 24-bit bitmap. Raises EDIBUtilsError("IO Error") or the
// loader's own exception when no route gives a picture; a picture the plug-ins know but refuse
// (too large: the message gives its size; damaged) fails with their reason.
// A JPEG file is decoded here unless `decode_jpeg` is off; a caller that shows the decode as it
// goes does it itself then. JPEG and plug-in pictures come in sRGB (an embedded profile is
// converted) and, unless told otherwise, upright.
std::unique_ptr<TGraphic> LoadPicture(const std::string& path, bool decode_jpeg = true,
                                      TOrientationUse orientation = TOrientationUse::kFollow);

// The metadata blocks of a picture file and the orientation it gives (see TFileMetadata); none
// for a file whose header does not parse.
TFileMetadata ReadFileMetadata(const std::string& path);

// What the file says about its showing, for `pelora-cli info` and the window's texts.
TPictureMetadata DescribeFileMetadata(const std::string& path);

// A JPEG file written from a picture loaded from `source_path`, with the source's EXIF (see
// ExifForCopy: no thumbnail; Orientation 1 when the picture was loaded upright) and XMP put in.
std::vector<uint8_t> WithSourceMetadata(const std::vector<uint8_t>& jpeg,
                                        const std::string& source_path, TOrientationUse use);

// "bmp", "jpeg", "emf", "wmf", "ico" or "other" by the graphic's class and the file's extension.
std::string PictureKind(const TGraphic& graphic, const std::string& path);

// A loaded picture as the program holds it: bits per pixel of its pixels (0 for a metafile,
// which has none) and its palette entries (a metafile's own palette).
struct TPictureFacts {
  int bits = 0;
  size_t colors = 0;
};
TPictureFacts DescribePicture(const TGraphic& graphic);

// Turns the graphic into a platform bitmap in place and returns it (none for an empty
// graphic or when the conversion gives nothing). pfCustom keeps what the conversion gives.
TBitmap* ToBitmapPicture(std::unique_ptr<TGraphic>& graphic, TPixelFormat format,
                         TOptionalColor background);
// What takes a non-empty graphic's place in ToBitmapPicture: none when it is a bitmap already
// or it stays as it is.
std::unique_ptr<TGraphic> BitmapInPlaceOf(TGraphic& graphic, TPixelFormat format,
                                          TOptionalColor background);

// The bitmap an edit command works on, made from the source in place. For a command that
// renders a metafile anew at `new_size` (a resize), a metafile source is rendered at that size
// over the background, and the command is then done (`done` is set); any other source becomes
// a 24-bit bitmap. None for an empty source.
TBitmap* EditSourceBitmap(std::unique_ptr<TGraphic>& source,
                          std::optional<std::pair<int, int>> new_size, uint32_t background,
                          bool& done);

// The preview's JPEG picture J takes the source picture (an icon has been made a bitmap
// before): a metafile is rendered at its natural size over the background, a bitmap shares its
// pixels (nobody changes a source bitmap in place), and a JPEG source lends its data and its
// decoded pixels.
void TakeSourcePicture(TJPEGImage& j, const std::shared_ptr<TGraphic>& source, uint32_t background);

// Renders the metafile (a graphic of kind kMetafile) at its natural size over the background and
// lets the JPEG picture take that bitmap; true when the JPEG picture then holds pixels. A failure
// of the taking is swallowed.
bool AssignMetafileToJpeg(TJPEGImage& jpeg, const TGraphic& metafile, TOptionalColor background);

// A new palette with the same entries, at most 256.
std::vector<TRGBQuad> CopyPalette(const std::vector<TRGBQuad>& palette);

}  // namespace pelora
