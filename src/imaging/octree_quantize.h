#pragma once

#include <cstdint>
#include <vector>

#include "imaging/octree.h"
#include "imaging/quantize.h"

namespace pelora {

// The palette index of a colour in a reduced octree: the leaf its bits lead to, or, where the
// branch is missing, the palette entry with the smallest sum of channel differences (ties to
// the higher index). Answers are remembered, since a picture repeats its colours.
class TOctreeIndexer {
 public:
  TOctreeIndexer(const TOctree& tree, std::vector<TRGBQuad> palette);
  uint8_t Index(uint8_t red, uint8_t green, uint8_t blue) const;
  const std::vector<TRGBQuad>& Palette() const { return palette_; }

 private:
  static constexpr int16_t kUnknown = -1;
  static constexpr int16_t kMissing = 256;
  uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue) const;

  const TOctree& tree_;
  std::vector<TRGBQuad> palette_;
  // By the top six bits of each channel, which is all a walk of the tree reads.
  mutable std::vector<int16_t> walk_;
  // Nearest entries for colours whose branch is missing, keyed by the whole colour.
  mutable std::vector<uint64_t> nearest_;
};

// The palette colour of a pixel's octree index (black beyond the palette).
class TOctreeQuantizeColor final : public TQuantizeColor {
 public:
  explicit TOctreeQuantizeColor(const TOctreeIndexer& indexer) : indexer_(indexer) {}
  void Quantize(uint8_t* out, const uint8_t* in) const override;

 private:
  const TOctreeIndexer& indexer_;
};

}  // namespace pelora
