#pragma once

#include <concepts>
#include <optional>

#include "imaging/filter.h"
#include "imaging/pixel_math.h"
#include "imaging/quantize.h"
#include "platform/bitmap/bitmap.h"

namespace pelora {

// Floyd–Steinberg error diffusion as a pixel function: the pixel becomes its palette colour
// and the error is spread over the working copies of the pixels still to come.
template <std::derived_from<TQuantizeColor> Quantizer>
struct TDiffusePixel {
  const Quantizer& quantizer;

  static void Spread(uint8_t* pixel, const int* error, int numerator) {
    for (int c = 0; c < 3; ++c) pixel[c] = ClampByte(pixel[c] - error[c] * numerator / 16);
  }

  void operator()(uint8_t* out, int, int, const TFilterWindow& window) const {
    const uint8_t* in = window.At(0, 0);
    quantizer.Quantize(out, in);
    const int error[3] = {out[0] - in[0], out[1] - in[1], out[2] - in[2]};
    Spread(window.At(1, 0), error, 7);
    Spread(window.At(-1, 1), error, 3);
    Spread(window.At(0, 1), error, 5);
    Spread(window.At(1, 1), error, 1);
  }
};

// The picture with every pixel replaced by its palette colour, errors diffused. A template
// over the quantizer (a final class) so the per-pixel call is direct. Nothing unless pf24bit.
template <std::derived_from<TQuantizeColor> Quantizer>
std::optional<TBitmap> DiffuseErrors(const TBitmap& bitmap, const Quantizer& quantizer,
                                     const std::stop_token& stop = {}) {
  return FilterBitmap(bitmap, TDiffusePixel<Quantizer>{quantizer}, stop);
}

}  // namespace pelora
