/*
 * Tests the octree and median-cut colour reducers on synthetic 24-bit pictures. For each reducer
 * they check that the palette stays within the requested count, that output is 4-bit at 16 entries
 * or fewer and 8-bit above, and that every index used is below the palette size. They also check
 * that non-24-bit input, empty input and out-of-range counts are refused. Lower-level checks cover
 * the octree's node cap and nearest-entry lookup, the median-cut depth chosen from a colour count,
 * and the error-diffusion weights.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "imaging/diffuse.h"
#include "imaging/median_cut.h"
#include "imaging/octree.h"
#include "imaging/octree_quantize.h"
#include "imaging/reduce_colors.h"
#include "pictures.h"

namespace pelora {
namespace {

// A colourful picture: smooth hue and brightness changes with a little texture.
TBitmap Colourful(int w, int h) {
  // RGBQuad takes red, green, blue here, so red ramps with x, green with y, and blue is a textured
  // mix; at w = 48 red runs 0 .. 249.
  TBitmap b(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.SetPixelColor(x, y,
                      RGBQuad(static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h),
                              static_cast<uint8_t>((x * y + 37 * x) % 256)));
    }
  }
  return b;
}

// Raw pixel values are palette indices in the indexed output; the set drops repeats, so callers
// can check each distinct index against the palette size.
std::set<uint32_t> UsedIndices(const TBitmap& b) {
  std::set<uint32_t> used;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) used.insert(b.PixelValue(x, y));
  return used;
}

// Columns 0 .. 6 hold the first colour and 7 .. 19 the second, so (0, 0) and (19, 9) sample one of
// each.
TBitmap TwoColours() {
  TBitmap b(20, 10, TPixelFormat::pf24bit);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      b.SetPixelColor(x, y, x < 7 ? RGBQuad(200, 30, 40) : RGBQuad(10, 120, 250));
  return b;
}

// Two exact colours must come back unchanged with exactly two entries whether or not errors are
// diffused.
TEST(OctreeTest, TwoColoursKeepTheirTwoEntries) {
  for (const bool diffuse : {false, true}) {
    const auto out = ReduceColorsOctree(TwoColours(), 4, diffuse);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->PixelFormat(), TPixelFormat::pf4bit);
    ASSERT_EQ(out->Palette().size(), 2u);
    EXPECT_EQ(out->PixelColor(0, 0), RGBQuad(200, 30, 40));
    EXPECT_EQ(out->PixelColor(19, 9), RGBQuad(10, 120, 250));
  }
}

TEST(OctreeTest, PaletteSizesAndBitDepths) {
  const TBitmap photo = Colourful(48, 36);
  struct Case {
    unsigned colors;
    bool diffuse;
  };
  // The format follows the size actually produced, not the count asked for: 17 may yield 16 or
  // fewer entries and then 4-bit; 3 is too few to demand more than two entries.
  for (const Case c : {Case{17, false}, Case{16, true}, Case{3, true}, Case{256, true}}) {
    const auto out = ReduceColorsOctree(photo, c.colors, c.diffuse);
    ASSERT_TRUE(out);
    const size_t n = out->Palette().size();
    EXPECT_LE(n, c.colors) << c.colors;
    if (c.colors >= 16) {
      EXPECT_GT(n, 2u);
    }
    EXPECT_EQ(out->PixelFormat(), n <= 16 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit);
    for (uint32_t i : UsedIndices(*out)) EXPECT_LT(i, n);
  }
  EXPECT_EQ(ReduceColorsOctree(photo, 16, false)->PixelFormat(), TPixelFormat::pf4bit);
}

TEST(OctreeTest, RefusesWhatItCannotReduce) {
  TBitmap eight = Colourful(4, 4);
  // Counts of 2 and 257 are refused while 3 and 256 are accepted in the test above.
  EXPECT_FALSE(ReduceColorsOctree(Colourful(4, 4), 2, false));
  EXPECT_FALSE(ReduceColorsOctree(Colourful(4, 4), 257, false));
  eight.SetPixelFormat(TPixelFormat::pf8bit);
  EXPECT_FALSE(ReduceColorsOctree(eight, 16, false));
  EXPECT_FALSE(ReduceColorsOctree(TBitmap(), 16, false));
}

TEST(OctreeTest, NodeCapHoldsOnManyColours) {
  TOctree tree;
  uint32_t most = 0;
  uint32_t random = 1;
  for (uint32_t i = 0; i < 90000; ++i) {
    // A fixed linear congruential sequence keeps the run repeatable; its top three bytes give the
    // colour.
    random = random * 1664525u + 1013904223u;
    tree.Insert(static_cast<uint8_t>(random >> 24), static_cast<uint8_t>(random >> 16),
                static_cast<uint8_t>(random >> 8));
    most = std::max(most, tree.node_count);
    // The cap must hold after every single insert, not just at the end.
    ASSERT_LE(tree.node_count, TOctree::kNodeCap);
  }
  // The count rose past the trim target at some point, so trimming was actually exercised.
  EXPECT_GT(most, TOctree::kNodeTrimTarget);
  // The root still counts every inserted pixel after branches were trimmed away.
  EXPECT_EQ(tree.Root().pixel_count, 90000u);
  tree.Reduce(256);
  EXPECT_LE(tree.leaf_count, 256u);
  EXPECT_LE(tree.Palette().size(), 256u);
}

TEST(OctreeTest, MissingBranchTakesTheNearestEntryTiesToTheHigherIndex) {
  TOctree tree;
  tree.Insert(0, 0, 0);
  tree.Insert(254, 254, 254);
  tree.Reduce(256);
  TOctreeIndexer indexer(tree, tree.Palette());
  ASSERT_EQ(indexer.Palette().size(), 2u);
  EXPECT_EQ(indexer.Index(0, 0, 0), 0);
  EXPECT_EQ(indexer.Index(40, 10, 0), 0);
  // Distances here are sums of channel differences: (200, 250, 255) is 695 from black and 55 from
  // grey 254.
  EXPECT_EQ(indexer.Index(200, 250, 255), 1);
  // Grey 127 is 381 from both entries: the tie goes to entry 1; grey 126 is nearer black.
  EXPECT_EQ(indexer.Index(127, 127, 127), 1);
  EXPECT_EQ(indexer.Index(126, 127, 127), 0);
}

// The depth is the floor of log2 of the count, never below 2: 6 gives 2, 255 gives 7, and 3 or 1
// give 2.
TEST(MedianCutTest, DepthFromColourCount) {
  struct Case {
    int colors;
    uint16_t bits;
  };
  for (const Case c : {Case{4, 2}, Case{6, 2}, Case{8, 3}, Case{14, 3}, Case{16, 4}, Case{24, 4},
                       Case{32, 5}, Case{48, 5}, Case{64, 6}, Case{96, 6}, Case{128, 7},
                       Case{192, 7}, Case{255, 7}, Case{256, 8}, Case{3, 2}, Case{1, 2}}) {
    EXPECT_EQ(MedianCutBits(c.colors), c.bits) << c.colors;
  }
}

TEST(MedianCutTest, PaletteSizesAndBitDepths) {
  const TBitmap photo = Colourful(120, 90);
  for (const int flags :
       {0, kMedianCutByVariance, kMedianCutDiffuse, kMedianCutDiffuse | kMedianCutByVariance}) {
    for (const int colors : {4, 6, 16, 24, 256}) {
      const auto out = ReduceColorsMedianCut(photo, MedianCutBits(colors), flags);
      ASSERT_TRUE(out);
      const size_t n = out->Palette().size();
      // For 6 colours the depth is 2, so at most 4 entries come back.
      EXPECT_LE(n, size_t{1} << MedianCutBits(colors)) << colors << " flags " << flags;
      EXPECT_LE(n, static_cast<size_t>(colors));
      EXPECT_EQ(out->PixelFormat(), n <= 16 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit);
      for (uint32_t i : UsedIndices(*out)) EXPECT_LT(i, n);
    }
  }
}

TEST(MedianCutTest, SingleColourWithoutDiffusionIsOneEntry) {
  const TBitmap flat = testing::Uniform(9, 7, 77);
  const auto out = ReduceColorsMedianCut(flat, 8, kMedianCutByVariance);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->Palette().size(), 1u);
  EXPECT_EQ(out->Palette()[0], RGBQuad(77, 77, 77));
  EXPECT_EQ(out->PixelFormat(), TPixelFormat::pf4bit);
  // With diffusion every cell takes part: unused boxes become entries too.
  const auto diffused = ReduceColorsMedianCut(flat, 4, kMedianCutDiffuse | kMedianCutByVariance);
  ASSERT_TRUE(diffused);
  EXPECT_GT(diffused->Palette().size(), 1u);
  EXPECT_EQ(diffused->PixelColor(4, 3), diffused->PixelColor(0, 0));
}

TEST(MedianCutTest, RefusesNonPf24bit) {
  TBitmap eight = Colourful(4, 4);
  eight.SetPixelFormat(TPixelFormat::pf8bit);
  EXPECT_FALSE(ReduceColorsMedianCut(eight, 4, 0));
  EXPECT_FALSE(ReduceColorsMedianCut(TBitmap(), 4, 0));
}

// Values run 0 .. 252 in steps of 4 across the width; depth 2 allows at most four entries.
TEST(DiffusionTest, GreyRampDithersInsteadOfBanding) {
  TBitmap ramp(64, 8, TPixelFormat::pf24bit);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) {
      const auto v = static_cast<uint8_t>(x * 4);
      ramp.SetPixelColor(x, y, RGBQuad(v, v, v));
    }
  const auto flat = ReduceColorsMedianCut(ramp, 2, kMedianCutByVariance);
  const auto dithered = ReduceColorsMedianCut(ramp, 2, kMedianCutByVariance | kMedianCutDiffuse);
  ASSERT_TRUE(flat && dithered);
  // Bands: each row changes index only a few times; dithering alternates far more often.
  const auto changes = [](const TBitmap& b) {
    int n = 0;
    for (int x = 1; x < b.Width(); ++x) n += b.PixelValue(x, 4) != b.PixelValue(x - 1, 4);
    return n;
  };
  EXPECT_LE(changes(*flat), 3);
  EXPECT_GE(changes(*dithered), 10);
}

TEST(DiffusionTest, ErrorsSpreadBySevenThreeFiveOneSixteenths) {
  // A quantizer that maps everything to black: the first pixel's error e = −in spreads.
  struct TBlack final : TQuantizeColor {
    void Quantize(uint8_t* out, const uint8_t*) const override { out[0] = out[1] = out[2] = 0; }
  };
  const TBlack black;
  std::vector<std::array<int, 3>> seen;
  const TBitmap src = testing::Grey({{160, 100, 100}, {100, 100, 100}});
  // Only pixel (0, 0) is diffused; its right, lower and lower-right neighbours are read back from
  // the window. Every output pixel is set to black, so the result picture is ignored.
  FilterBitmap(src, [&](uint8_t* o, int x, int y, const TFilterWindow& w) {
    if (y == 0 && x == 0) {
      TDiffusePixel<TBlack>{black}(o, x, y, w);
      seen.push_back({w.At(1, 0)[0], w.At(0, 1)[0], w.At(1, 1)[0]});
    }
    o[0] = o[1] = o[2] = 0;
  });
  ASSERT_EQ(seen.size(), 1u);
  // e = −160: +70, +50, +10.
  EXPECT_EQ(seen[0], (std::array<int, 3>{170, 150, 110}));
}

TEST(ReduceTest, OnePixelPicture) {
  const TBitmap dot = testing::Uniform(1, 1, 42);
  for (const bool diffuse : {false, true}) {
    const auto octree = ReduceColorsOctree(dot, 3, diffuse);
    ASSERT_TRUE(octree);
    EXPECT_EQ(octree->PixelColor(0, 0), RGBQuad(42, 42, 42));
    // Depth 2 allows up to four entries even for a single pixel.
    const auto cut = ReduceColorsMedianCut(dot, 2, diffuse ? kMedianCutDiffuse : 0);
    ASSERT_TRUE(cut);
    EXPECT_LE(cut->Palette().size(), 4u);
  }
}

}  // namespace
}  // namespace pelora
