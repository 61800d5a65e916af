/*
 * Maps a path's last extension, lower-cased, to a picture route and a kind label through one fixed
 * table searched in order. An extension not in the table gets the plugin route and the kind
 * "other".
 */
#include "picture/extension.h"

#include <array>
#include <cctype>

namespace pelora {

namespace {

struct TExtension {
  std::string_view extension;
  std::string_view kind;
  TPictureRoute route;
};

// .bmp and .dib share a row's kind and route, as do .jpg and .jpeg.
constexpr std::array<TExtension, 10> kExtensions = {{
    {".bmp", "bmp", TPictureRoute::kBitmap},
    {".dib", "bmp", TPictureRoute::kBitmap},
    {".jpg", "jpeg", TPictureRoute::kJPEG},
    {".jpeg", "jpeg", TPictureRoute::kJPEG},
    {".emf", "emf", TPictureRoute::kMetafile},
    {".wmf", "wmf", TPictureRoute::kMetafile},
    {".ico", "ico", TPictureRoute::kIcon},
    {".webp", "webp", TPictureRoute::kWebP},
    {".avif", "avif", TPictureRoute::kAvif},
    {".jxl", "jxl", TPictureRoute::kJxl},
}};

// The file's row of the table, or nullptr.
const TExtension* FindExtension(std::string_view path) {
  const std::string ext = LowerExtension(path);
  for (const TExtension& row : kExtensions) {
    if (ext == row.extension) return &row;
  }
  return nullptr;
}

}  // namespace

std::string LowerExtension(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  // No dot, or a dot only in a directory name as in "a.b/c", gives an empty string. Otherwise the
  // dot is kept: "X.BMP" gives ".bmp", and "a.tar.gz" gives ".gz".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

TPictureRoute PictureRoute(std::string_view path) {
  const TExtension* row = FindExtension(path);
  return row == nullptr ? TPictureRoute::kPlugins : row->route;
}

std::string_view PictureExtensionKind(std::string_view path) {
  const TExtension* row = FindExtension(path);
  return row == nullptr ? "other" : row->kind;
}

}  // namespace pelora
