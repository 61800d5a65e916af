/*
 * Turns one masked channel of a 16- or 32-bit pixel into 8 bits under one of three rules. The
 * constructor works out a shift, a full-scale value and a bit width from the mask once, and
 * operator() applies them to each pixel. TMaskedPixel holds one scale per channel and puts the
 * results together as a blue-green-red quad.
 */
#include "platform/bitmap/channel_scale.h"

#include <bit>

namespace pelora {

TChannelScale::TChannelScale(uint32_t mask, TChannelRule rule) : mask_(mask), rule_(rule) {
  if (mask == 0) return;
  if (rule == TChannelRule::kTopBitsRoundedDown) {
    full_ = mask;
    // For the 5-bit mask 0x7C00 this loop shifts right 7 times to 248, so shift_ is 7; channel
    // value 16 is 0x4000, shifted to 128, and 128 × 255 / 248 gives 131.
    while (full_ >= 256) {
      full_ >>= 1;
      ++shift_;
    }
    // A mask below 128 is shifted left instead: 0x1F becomes 248 and shift_ becomes -3.
    while (full_ < 128) {
      full_ <<= 1;
      --shift_;
    }
    return;
  }
  shift_ = std::countr_zero(mask);
  full_ = mask >> shift_;
  width_ = std::popcount(full_);
}

uint8_t TChannelScale::operator()(uint32_t pixel) const {
  if (mask_ == 0) return 0;
  const uint32_t masked = pixel & mask_;
  switch (rule_) {
    case TChannelRule::kTopBitsRoundedDown: {
      const uint32_t c = shift_ >= 0 ? masked >> shift_ : masked << -shift_;
      return static_cast<uint8_t>(c * 255 / full_);
    }
    case TChannelRule::kNearest: {
      const uint32_t v = masked >> shift_;
      // Adding half of full_ rounds to the nearest: 16 of 31 gives (4080 + 15) / 31 = 132.
      return static_cast<uint8_t>((v * 255 + full_ / 2) / full_);
    }
    case TChannelRule::kRepeatedBits:
      break;
  }
  const uint32_t v = masked >> shift_;
  if (width_ >= 8) return static_cast<uint8_t>(v >> (width_ - 8));
  uint32_t out = 0;
  int filled = 0;
  // Repeats the value until it fills at least 8 bits, then keeps the top 8: the 5 bits 10110
  // become 10110101 (0xB5).
  while (filled < 8) {
    out = (out << width_) | v;
    filled += width_;
  }
  return static_cast<uint8_t>(out >> (filled - 8));
}

std::array<uint32_t, 3> DefaultDibMasks(int bit_count) {
  if (bit_count == 16) return {0x7C00, 0x03E0, 0x001F};
  return {0xFF0000, 0x00FF00, 0x0000FF};
}

TMaskedPixel::TMaskedPixel(const std::array<uint32_t, 3>& masks, TChannelRule rule)
    : red_(masks[0], rule), green_(masks[1], rule), blue_(masks[2], rule) {}

TRGBQuad TMaskedPixel::operator()(uint32_t pixel) const {
  return TRGBQuad{blue_(pixel), green_(pixel), red_(pixel), 0};
}

}  // namespace pelora
