#pragma once

#include <cstdint>
#include <optional>

#include "platform/bitmap/bitmap.h"
#include "platform/cancel.h"

namespace pelora {

// Flags of ReduceColorsMedianCut.
inline constexpr int kMedianCutByVariance = 1;
inline constexpr int kMedianCutDiffuse = 8;

// Octree colour reduction to at most `colors` colours (3 .. 256), optionally with error
// diffusion: 4 bits per pixel for 16 colours or fewer, else 8. Nothing for an empty or
// non-pf24bit picture or a count outside 3 .. 256.
std::optional<TBitmap> ReduceColorsOctree(const TBitmap& bitmap, unsigned colors, bool diffuse,
                                          const std::stop_token& stop = {});

// Median-cut colour reduction to at most 2^bits colours (bits limited to 8), splitting by
// variance or by range, optionally with error diffusion. Nothing for an empty or non-pf24bit
// picture.
std::optional<TBitmap> ReduceColorsMedianCut(const TBitmap& bitmap, uint16_t bits, int flags,
                                             const std::stop_token& stop = {});

// The median-cut depth for a colour count: trunc(log2(colors) + 2^-23), limited to 2 .. 8.
uint16_t MedianCutBits(int colors);

namespace reduce_detail {

// Writes the palette picture: 4 bits per pixel for 16 entries or fewer, else 8; index(pixel)
// gives each pixel's entry.
template <class IndexOf>
TBitmap IndexBitmap(const TBitmap& colors, std::vector<TRGBQuad> palette, IndexOf&& index_of,
                    const std::stop_token& stop) {
  const bool nibbles = palette.size() <= 16;
  TBitmap result(colors.Width(), colors.Height(),
                 nibbles ? TPixelFormat::pf4bit : TPixelFormat::pf8bit);
  result.SetPalette(std::move(palette));
  for (int y = 0; y < colors.Height(); ++y) {
    ThrowIfStopped(stop);
    const uint8_t* in = colors.ScanLine(y);
    uint8_t* out = result.ScanLine(y);
    for (int x = 0; x < colors.Width(); ++x, in += 3) {
      const uint8_t i = index_of(in);
      if (!nibbles) {
        out[x] = i;
      } else if (x & 1) {
        out[x >> 1] |= i;
      } else {
        out[x >> 1] = static_cast<uint8_t>(i << 4);
      }
    }
  }
  return result;
}

}  // namespace reduce_detail

}  // namespace pelora
