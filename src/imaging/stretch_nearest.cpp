/*
 * Maps each destination pixel to its nearest source pixel: NearestIndices builds one table of
 * source columns and one of source rows, and TNearestMap hands RemapBitmap the pair for (x, y) by
 * two table reads.
 */
#include "imaging/remap.h"
#include "imaging/stretch.h"

namespace pelora {

namespace {

// trunc(i × ratio) for every destination index, worked out once per axis.
std::vector<int32_t> NearestIndices(int count, double ratio) {
  std::vector<int32_t> indices(static_cast<size_t>(count));
  // For a width of 10 stretched to 4 the ratio is 2.5, giving columns 0, 2, 5 and 7.
  for (int i = 0; i < count; ++i) indices[static_cast<size_t>(i)] = static_cast<int32_t>(i * ratio);
  return indices;
}

struct TNearestMap {
  static constexpr bool kRowWise = true;
  const int32_t* columns;
  const int32_t* rows;
  TSourcePos operator()(int x, int y) const { return {columns[x], rows[y]}; }
};

}  // namespace

std::optional<TBitmap> StretchBitmapNearest(const TBitmap& bitmap, int a, int b,
                                            const std::stop_token& stop) {
  if (bitmap.Empty() || a < 1 || b < 1) return std::nullopt;
  CheckPixelAllocation(a, b, bitmap.BitCount());
  const std::vector<int32_t> columns = NearestIndices(a, static_cast<double>(bitmap.Width()) / a);
  const std::vector<int32_t> rows = NearestIndices(b, static_cast<double>(bitmap.Height()) / b);
  return RemapBitmap(bitmap, a, b, 0, TNearestMap{columns.data(), rows.data()}, stop);
}

}  // namespace pelora
