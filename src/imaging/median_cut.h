#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/quantize.h"
#include "platform/bitmap/bitmap.h"
#include "platform/cancel.h"

namespace pelora {

// Median-cut colour reduction over a fixed histogram of 64 × 64 × 32 cells (red and green by
// their top six bits, blue by its top five), so that everything after counting costs the same
// for any picture size.
class TMedianCut {
 public:
  static constexpr uint32_t kCells = 64 * 64 * 32;

  struct TCell {
    uint16_t palette_index = 0;
    uint32_t number = 0;
    uint32_t count = 0;
    // First the sums of the bits the cell drops, then the cell's mean colour.
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
  };

  TMedianCut();

  static uint32_t CellOf(uint8_t red, uint8_t green, uint8_t blue) {
    return (uint32_t{red} >> 2 << 11) | (uint32_t{green} >> 2 << 5) | (blue >> 3);
  }
  void CountBitmap(const TBitmap& bitmap, const std::stop_token& stop = {});
  // Builds the palette of at most 2^depth_limit colours and the look-up table. With
  // `all_cells` every cell takes part (as error diffusion needs), else only those with pixels.
  void Split(int depth_limit, bool by_variance, bool all_cells);

  uint8_t IndexOf(uint8_t red, uint8_t green, uint8_t blue) const {
    return lookup_[CellOf(red, green, blue)];
  }
  const std::vector<TRGBQuad>& Palette() const { return palette_; }

 private:
  void MakeMeans();
  void SplitBox(TCell* begin, TCell* end, int depth);
  void AddColor(TCell* begin, TCell* end, TRGBQuad mean);

  std::unique_ptr<TCell[]> cells_;
  int depth_limit_ = 8;
  bool by_variance_ = true;
  std::vector<uint8_t> lookup_;
  std::vector<TRGBQuad> palette_;
};

// The palette colour of a pixel's median-cut cell.
class TMedianCutQuantizeColor final : public TQuantizeColor {
 public:
  explicit TMedianCutQuantizeColor(const TMedianCut& cut) : cut_(cut) {}
  void Quantize(uint8_t* out, const uint8_t* in) const override {
    const TRGBQuad& c = cut_.Palette()[cut_.IndexOf(in[2], in[1], in[0])];
    out[0] = c.rgbBlue;
    out[1] = c.rgbGreen;
    out[2] = c.rgbRed;
  }

 private:
  const TMedianCut& cut_;
};

}  // namespace pelora
