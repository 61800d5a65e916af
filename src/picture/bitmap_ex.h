#pragma once

#include <string>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// A platform bitmap that loads Windows bitmap files through the program's own reader: every
// header version, bit depth and compression is normalised to 1, 4, 8 or 24 bits per pixel.
// The pixel byte count is the one the file header states.
class TBitmapEX : public TBitmap {
 public:
  using TBitmap::TBitmap;
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& path);
};

}  // namespace pelora
