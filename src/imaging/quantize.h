#pragma once

#include <cstdint>

namespace pelora {

// Maps a 24-bit pixel (blue, green, red) to the palette colour that stands for it.
class TQuantizeColor {
 public:
  virtual ~TQuantizeColor() = default;
  virtual void Quantize(uint8_t* out, const uint8_t* in) const = 0;
};

}  // namespace pelora
