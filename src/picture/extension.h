#pragma once

#include <string>
#include <string_view>

namespace pelora {

// The extension of a file name with its dot, lower-cased: "C:\a\B.JPG" and "/a/b.jpg" give
// ".jpg"; a name without one (or a dot only in a folder name) gives "".
std::string LowerExtension(std::string_view path);

// How a file is read, as its row of the Open command's extension table says: ".bmp" and ".dib"
// as bitmaps, ".jpg" and ".jpeg" as JPEG, ".emf" and ".wmf" as metafiles, ".ico" as an icon,
// the compared codecs' ".webp", ".avif", ".jxl" through their libraries, and a file with any
// other extension through the image plug-ins.
enum class TPictureRoute { kBitmap, kJPEG, kMetafile, kIcon, kWebP, kAvif, kJxl, kPlugins };

// The route of the file's extension, ignoring letter case.
TPictureRoute PictureRoute(std::string_view path);

// The kind the file is opened as by its extension: "bmp", "jpeg", "emf", "wmf", "ico", "webp",
// "avif", "jxl", or "other" for a file the image plug-ins decide on.
std::string_view PictureExtensionKind(std::string_view path);

}  // namespace pelora
