#pragma once

#include <cstdint>
#include <optional>

#include "imaging/filter.h"
#include "platform/bitmap/bitmap.h"

namespace pelora {

// Pixel functions of FilterBitmap. The 3 × 3 ones work on each channel separately over the
// rows y − 1 .. y + 1 and columns x − 1 .. x + 1.

// Soften ("ソフトフォーカス"): weights 0.08 / 0.12 / 0.20, sum rounded and clamped.
struct TSoftenPixel {
  void operator()(uint8_t* out, int x, int y, const TFilterWindow& window) const;
};

// Sharpen ("シャープ"): centre 5, the four direct neighbours −1, clamped.
struct TSharpenPixel {
  void operator()(uint8_t* out, int x, int y, const TFilterWindow& window) const;
};

// Edge map (both outline commands): grey 255 − d, where d is the mean Laplacian response × 5
// of the three channels, responses below 64 dropped; white where the picture is flat.
struct TEdgeMapPixel {
  void operator()(uint8_t* out, int x, int y, const TFilterWindow& window) const;
};

// Emboss parameters: light direction (signs of dx, dy) and depth (volume, limited to 1 .. 5).
struct TEmbossParams {
  int16_t dx = -1;
  int16_t dy = 1;
  int16_t volume = 1;
};

// The record the Edit command builds from the dialog's light ring position (0 .. 7; any other
// keeps the default direction −1, +1) and depth.
TEmbossParams EmbossParamsFromRing(int position, int16_t depth);

// Emboss ("エンボス .."): slopes facing the light are blended towards white, the others towards
// black, flat areas keep their colour.
struct TEmbossPixel {
  TEmbossParams params;
  void operator()(uint8_t* out, int x, int y, const TFilterWindow& window) const;
};

// The black outline ("黒縁取り"): the edge map ANDed byte by byte into the picture, which
// keeps its colours where the map is white and gets dark edges. Nothing unless pf24bit.
std::optional<TBitmap> BlackOutlineBitmap(const TBitmap& bitmap);

}  // namespace pelora
