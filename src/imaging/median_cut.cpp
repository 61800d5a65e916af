/*
 * Reduces colours by median cut over a fixed 64 × 64 × 32 histogram. CountBitmap adds each pixel
 * to its cell, summing the low bits that the cell drops. Split must come after it: MakeMeans turns
 * those sums into cell means, SplitBox partitions the cells in place at the box mean along a
 * chosen channel, and each final box becomes one palette colour. The cell-to-palette-index table
 * built at the end serves IndexOf, so cells keep their original index in `number` while they are
 * reordered.
 */
#include "imaging/median_cut.h"

#include <algorithm>
#include <array>

namespace pelora {

namespace {

using TCell = TMedianCut::TCell;

// Pointers to members let one loop walk red, green and blue by index 0 .. 2.
uint32_t TCell::*const kChannel[3] = {&TCell::red, &TCell::green, &TCell::blue};

struct TBoxStats {
  uint64_t total = 0;
  std::array<uint32_t, 3> mean{};
};

TBoxStats Stats(const TCell* begin, const TCell* end) {
  TBoxStats s;
  std::array<uint64_t, 3> weighted{};
  std::array<uint64_t, 3> plain{};
  for (const TCell* c = begin; c != end; ++c) {
    s.total += c->count;
    for (int k = 0; k < 3; ++k) {
      weighted[k] += uint64_t{c->count} * (c->*kChannel[k]);
      plain[k] += c->*kChannel[k];
    }
  }
  const auto cells = static_cast<uint64_t>(end - begin);
  for (int k = 0; k < 3; ++k) {
    // A box without pixels, possible only with all_cells, takes the plain mean of its cells'
    // colours so that it still gets a colour.
    s.mean[k] = static_cast<uint32_t>(s.total > 0 ? weighted[k] / s.total : plain[k] / cells);
  }
  return s;
}

// Ranges over all the box's cells, weighted green 1.4, red 1.2, blue 1.0.
int ChannelByRange(const TCell* begin, const TCell* end) {
  // Cell means never exceed 255 (4 × 63 + 3), so 255 is a sound start for the minimum.
  std::array<uint32_t, 3> low{255, 255, 255};
  std::array<uint32_t, 3> high{};
  for (const TCell* c = begin; c != end; ++c) {
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], c->*kChannel[k]);
      high[k] = std::max(high[k], c->*kChannel[k]);
    }
  }
  const double red = (high[0] - low[0]) * 1.2;
  const double green = (high[1] - low[1]) * 1.4;
  const double blue = (high[2] - low[2]) * 1.0;
  // On ties red wins first, then green.
  if (red >= green && red >= blue) return 0;
  return green >= blue ? 1 : 2;
}

// Count-weighted variances: mean of the squares minus the square of the integer mean.
int ChannelByVariance(const TCell* begin, const TCell* end, const TBoxStats& s) {
  std::array<uint64_t, 3> squares{};
  for (const TCell* c = begin; c != end; ++c) {
    for (int k = 0; k < 3; ++k) {
      const uint64_t v = c->*kChannel[k];
      squares[k] += uint64_t{c->count} * v * v;
    }
  }
  std::array<int64_t, 3> var{};
  for (int k = 0; k < 3; ++k) {
    // Integer division throughout, so the variance can be off by a little; it only ranks the
    // channels.
    var[k] = static_cast<int64_t>(squares[k] / s.total) -
             static_cast<int64_t>(s.mean[k]) * static_cast<int64_t>(s.mean[k]);
  }
  // In effect red weighs 3, green 4 and blue 2: red wins when 3 × var red is at least 4 × var
  // green and at least 2 × var blue.
  if (3 * var[0] >= 4 * var[1] && 3 * var[0] >= 2 * var[2]) return 0;
  // Blue wins when it beats green by the 2-to-3 weighting, or when red beat green but lost to
  // blue.
  if (3 * var[0] > 4 * var[1] || 2 * var[2] > 3 * var[1]) return 2;
  return 1;
}

}  // namespace

TMedianCut::TMedianCut() : cells_(std::make_unique<TCell[]>(kCells)), lookup_(kCells, 0) {
  // `number` keeps each cell's histogram index, because Split reorders the array.
  for (uint32_t i = 0; i < kCells; ++i) cells_[i].number = i;
}

void TMedianCut::CountBitmap(const TBitmap& bitmap, const std::stop_token& stop) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    ThrowIfStopped(stop);
    const uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
      // Pixels are stored blue, green, red.
      TCell& cell = cells_[CellOf(p[2], p[1], p[0])];
      ++cell.count;
      // Red and green drop two low bits (mask 3) and blue drops three (mask 7), matching CellOf.
      cell.red += p[2] & 3u;
      cell.green += p[1] & 3u;
      cell.blue += p[0] & 7u;
    }
  }
}

void TMedianCut::MakeMeans() {
  for (uint32_t i = 0; i < kCells; ++i) {
    TCell& cell = cells_[i];
    // The cell index holds red in bits 11 and up, green in bits 5 .. 10 and blue in bits 0 .. 4.
    // For example, i = (10 << 11) | (20 << 5) | 3 gives bases 40, 80 and 24.
    const uint32_t r = 4 * (i >> 11);
    const uint32_t g = 4 * ((i >> 5) & 63);
    const uint32_t b = 8 * (i & 31);
    if (cell.count > 0) {
      cell.red = cell.red / cell.count + r;
      cell.green = cell.green / cell.count + g;
      cell.blue = cell.blue / cell.count + b;
    } else {
      // An empty cell takes the middle of its range, +2 for four values and +4 for eight.
      cell.red = r + 2;
      cell.green = g + 2;
      cell.blue = b + 4;
    }
  }
}

void TMedianCut::Split(int depth_limit, bool by_variance, bool all_cells) {
  MakeMeans();
  TCell* begin = cells_.get();
  TCell* end = begin + kCells;
  // Without diffusion only the occupied cells matter; moved to the front, in cell order.
  if (!all_cells)
    end = std::stable_partition(begin, end, [](const TCell& c) { return c.count > 0; });
  // Capped at 8 so that at most 256 colours arise and every index fits lookup_'s bytes.
  depth_limit_ = std::min(depth_limit, 8);
  by_variance_ = by_variance;
  palette_.clear();
  if (begin != end) SplitBox(begin, end, 0);
  // Cells left out of the split map to index 0.
  std::fill(lookup_.begin(), lookup_.end(), 0);
  for (TCell* c = begin; c != end; ++c) lookup_[c->number] = static_cast<uint8_t>(c->palette_index);
}

void TMedianCut::AddColor(TCell* begin, TCell* end, TRGBQuad mean) {
  const auto index = static_cast<uint16_t>(palette_.size());
  palette_.push_back(mean);
  for (TCell* c = begin; c != end; ++c) c->palette_index = index;
}

void TMedianCut::SplitBox(TCell* begin, TCell* end, int depth) {
  if (begin == end) return;
  const TBoxStats s = Stats(begin, end);
  // A pixel-less box becomes one colour at once rather than being split further.
  if (depth >= depth_limit_ || s.total == 0) {
    AddColor(begin, end,
             RGBQuad(static_cast<uint8_t>(s.mean[0]), static_cast<uint8_t>(s.mean[1]),
                     static_cast<uint8_t>(s.mean[2])));
    return;
  }
  const int k = by_variance_ ? ChannelByVariance(begin, end, s) : ChannelByRange(begin, end);
  const uint32_t TCell::*channel = kChannel[k];
  const uint32_t mean = s.mean[k];
  // Cells at or below the mean go first; if every cell equals the mean, the upper part is empty
  // and only the lower part recurses.
  TCell* middle =
      std::partition(begin, end, [channel, mean](const TCell& c) { return c.*channel <= mean; });
  // The upper part is split first, so its colours come earlier in the palette.
  SplitBox(middle, end, depth + 1);
  SplitBox(begin, middle, depth + 1);
}

}  // namespace pelora
