#include "picture/extension.h"

#include <array>
#include <cctype>

namespace pelora {

namespace {

struct TExtension {
  std::string_view extension;
  std::string_view kind;
};

constexpr std::array<TExtension, 10> kExtensions = {{{".bmp", "bmp"},
                                                     {".dib", "bmp"},
                                                     {".jpg", "jpeg"},
                                                     {".jpeg", "jpeg"},
                                                     {".emf", "emf"},
                                                     {".wmf", "wmf"},
                                                     {".ico", "ico"},
                                                     {".webp", "webp"},
                                                     {".avif", "avif"},
                                                     {".jxl", "jxl"}}};

}  // namespace

std::string LowerExtension(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

int PictureExtensionIndex(std::string_view path) {
  const std::string ext = LowerExtension(path);
  for (size_t i = 0; i < kExtensions.size(); ++i) {
    if (ext == kExtensions[i].extension) return static_cast<int>(i);
  }
  return -1;
}

std::string_view PictureExtensionKind(std::string_view path) {
  const int index = PictureExtensionIndex(path);
  return index < 0 ? "other" : kExtensions[static_cast<size_t>(index)].kind;
}

}  // namespace pelora
