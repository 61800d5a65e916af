#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/stream/stream.h"

namespace pelora {

// Raised when a picture's bytes or a requested picture size cannot be used.
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a picture is: each picture class says its kind, so code that treats kinds apart asks
// once (a switch, or GraphicAs) instead of trying one class after another.
enum class TGraphicKind { kBitmap, kJPEG, kMetafile, kIcon, kBigBitmap };

// The common face of every picture class (bitmap, JPEG, metafile, icon, banded bitmap).
class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual TGraphicKind Kind() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
  virtual void SaveToStream(TStream& stream) const = 0;

  // Writes beside the target first and renames, so a failed save leaves no partial file.
  void SaveToFile(const std::string& path) const;
};

// A picture class that reads its own file format. The platform bitmap is not one: Windows
// bitmap files are read by the picture module's reader (picture/bitmap_load.h), which sits a
// layer above the bitmap class.
class TReadableGraphic : public TGraphic {
 public:
  virtual void LoadFromStream(TStream& stream) = 0;
  void LoadFromFile(const std::string& path);
};

// The picture as a T (a picture class, const or not, with its kind as T::kKind) when it is of
// that kind; nullptr when it is not or there is no picture.
template <class T, class G>
T* GraphicAs(G* graphic) {
  static_assert(std::is_base_of_v<TGraphic, std::remove_const_t<T>>);
  if (graphic == nullptr || graphic->Kind() != std::remove_const_t<T>::kKind) return nullptr;
  return static_cast<T*>(graphic);
}

}  // namespace pelora
