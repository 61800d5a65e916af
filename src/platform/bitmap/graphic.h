#pragma once

#include <stdexcept>
#include <string>

#include "platform/stream/stream.h"

namespace pelora {

// Raised when a picture's bytes or a requested picture size cannot be used.
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The common face of every picture class (bitmap, JPEG, metafile, icon).
class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) const = 0;

  void LoadFromFile(const std::string& path);
  // Writes beside the target first and renames, so a failed save leaves no partial file.
  void SaveToFile(const std::string& path) const;
};

}  // namespace pelora
