/*
 * Maps colours to palette indices for an octree reduction, remembering answers in two mutable
 * caches so the const Index can fill them. Index first reads walk_, keyed by the top six bits of
 * each channel and filled lazily with the leaf's index or kMissing. Colours with no leaf go to a
 * hashed cache of nearest entries, and on a miss to a linear search of the palette.
 * TOctreeQuantizeColor turns a blue-green-red pixel into its palette colour through Index.
 */
#include "imaging/octree_quantize.h"

#include <cstdlib>

namespace pelora {

namespace {

// The slot index is masked with kNearestSlots - 1, so this must stay a power of two.
constexpr size_t kNearestSlots = size_t{1} << 16;
// A slot holds the colour in bits 8 .. 31 and the index in bits 0 .. 7. This flag tells an empty
// slot apart from black with index 0.
constexpr uint64_t kFilled = uint64_t{1} << 32;

uint32_t PackColor(uint8_t red, uint8_t green, uint8_t blue) {
  return (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
}

}  // namespace

TOctreeIndexer::TOctreeIndexer(const TOctree& tree, std::vector<TRGBQuad> palette)
    : tree_(tree),
      palette_(std::move(palette)),
      walk_(size_t{1} << 18, kUnknown),
      nearest_(kNearestSlots, 0) {}

uint8_t TOctreeIndexer::Index(uint8_t red, uint8_t green, uint8_t blue) const {
  // Example: red 200, green 100, blue 7 give 50 << 12 | 25 << 6 | 1 = 206401, below the 2^18
  // entries of walk_.
  const size_t key = (size_t{red} >> 2 << 12) | (size_t{green} >> 2 << 6) | (blue >> 2);
  int16_t& known = walk_[key];
  if (known == kUnknown) {
    const TOctreeNode* leaf = tree_.Find(red, green, blue);
    // kMissing cannot be a uint8_t index, so it marks a cell with no leaf and keeps the tree from
    // being walked again.
    known = leaf != nullptr ? leaf->color_index : kMissing;
  }
  if (known != kMissing) return static_cast<uint8_t>(known);
  const uint32_t color = PackColor(red, green, blue);
  uint64_t& slot = nearest_[(color ^ (color >> 11) * 2654435761u) & (kNearestSlots - 1)];
  // Different colours can hash to one slot; the stored colour decides a hit, and a miss overwrites
  // the slot.
  if ((slot & kFilled) == 0 || ((slot >> 8) & 0xFFFFFF) != color) {
    slot = kFilled | (uint64_t{color} << 8) | Nearest(red, green, blue);
  }
  return static_cast<uint8_t>(slot);
}

uint8_t TOctreeIndexer::Nearest(uint8_t red, uint8_t green, uint8_t blue) const {
  int best = 0;
  // Above the largest possible sum, 3 × 255 = 765, so the first entry checked always wins. An
  // empty palette gives 0.
  int best_distance = 769;
  // Walks from the highest index down, and the strict < keeps the first found, so ties go to the
  // higher index.
  for (size_t i = palette_.size(); i-- > 0;) {
    const TRGBQuad& p = palette_[i];
    const int d =
        std::abs(p.rgbRed - red) + std::abs(p.rgbGreen - green) + std::abs(p.rgbBlue - blue);
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<int>(i);
    }
  }
  return static_cast<uint8_t>(best);
}

void TOctreeQuantizeColor::Quantize(uint8_t* out, const uint8_t* in) const {
  const uint8_t i = indexer_.Index(in[2], in[1], in[0]);
  const std::vector<TRGBQuad>& palette = indexer_.Palette();
  const TRGBQuad c = i < palette.size() ? palette[i] : TRGBQuad{};
  out[0] = c.rgbBlue;
  out[1] = c.rgbGreen;
  out[2] = c.rgbRed;
}

}  // namespace pelora
