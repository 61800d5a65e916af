#pragma once

#include <string>
#include <string_view>

namespace pelora {

// The extension of a file name with its dot, lower-cased: "C:\a\B.JPG" and "/a/b.jpg" give
// ".jpg"; a name without one (or a dot only in a folder name) gives "".
std::string LowerExtension(std::string_view path);

// The Open command's extension table, in its order: ".bmp", ".dib", ".jpg", ".jpeg", ".emf",
// ".wmf", ".ico", then the compared codecs' ".webp", ".avif", ".jxl". Returns the index of the
// file's extension, or -1.
int PictureExtensionIndex(std::string_view path);

// The kind the file is opened as by its extension: "bmp", "jpeg", "emf", "wmf", "ico", "webp",
// "avif", "jxl", or "other" for a file the image plug-ins decide on.
std::string_view PictureExtensionKind(std::string_view path);

}  // namespace pelora
