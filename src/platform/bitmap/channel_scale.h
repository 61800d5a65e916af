#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// How a masked channel of a 16- or 32-bit pixel becomes 8 bits. The readers keep the rule their
// pictures have always had, so files decode to the same bytes whichever way they came in.
enum class TChannelRule {
  // The mask's top bits are brought into 128..255 (the full scale F) and the channel becomes
  // value × 255 / F, rounded down: 5 bits map 16 to 131. The bitmap file reader's rule.
  kTopBitsRoundedDown,
  // value × 255 / (mask's largest value), rounded to the nearest: 5 bits map 16 to 132. The rule
  // of bitmaps embedded in metafiles.
  kNearest,
  // The channel's bits repeated into the low bits, as a display does; channels wider than 8 bits
  // keep their top 8 bits. The rule of 15- and 16-bit bitmaps in memory.
  kRepeatedBits,
};

// One channel of a pixel: its mask and the rule that scales it to 8 bits. A zero mask gives 0.
class TChannelScale {
 public:
  TChannelScale(uint32_t mask, TChannelRule rule);
  uint8_t operator()(uint32_t pixel) const;

 private:
  uint32_t mask_;
  TChannelRule rule_;
  int shift_ = 0;      // right shift (left when negative) that brings the channel down
  uint32_t full_ = 0;  // the channel's full-scale value after the shift
  int width_ = 0;      // bits of the mask after its trailing zeros
};

// Masks of a 16- or 32-bit DIB stored without BI_BITFIELDS: red, green and blue in 5-5-5 or
// 8-8-8 bits.
std::array<uint32_t, 3> DefaultDibMasks(int bit_count);

// A 16- or 32-bit DIB pixel under red, green and blue masks.
class TMaskedPixel {
 public:
  TMaskedPixel(const std::array<uint32_t, 3>& masks, TChannelRule rule);
  // Blue, green and red of the value; the fourth byte is 0.
  TRGBQuad operator()(uint32_t pixel) const;

 private:
  TChannelScale red_, green_, blue_;
};

}  // namespace pelora
