#include "imaging/diffuse.h"
#include "imaging/octree.h"
#include "imaging/octree_quantize.h"
#include "imaging/reduce_colors.h"

namespace pelora {

namespace {

std::unique_ptr<TOctree> ReducedCopy(const TOctree& full, unsigned leaves) {
  std::unique_ptr<TOctree> tree = full.Clone();
  tree->Reduce(leaves);
  return tree;
}

// Merging can overshoot and leave one or two colours; then larger targets n + 1, n + 2, … are
// tried for a picture of more than two colours. A retry that ends above the n colours asked
// for is not taken: the result never has more colours than asked.
std::unique_ptr<TOctree> ReducedTree(const TOctree& full, unsigned colors) {
  std::unique_ptr<TOctree> first = ReducedCopy(full, colors);
  if (first->leaf_count > 2) return first;
  for (unsigned a = colors + 1; a <= 256; ++a) {
    std::unique_ptr<TOctree> tree = ReducedCopy(full, a);
    if (tree->leaf_count > 2)
      return tree->leaf_count <= colors ? std::move(tree) : std::move(first);
  }
  return first;
}

}  // namespace

std::optional<TBitmap> ReduceColorsOctree(const TBitmap& bitmap, unsigned colors, bool diffuse,
                                          const std::stop_token& stop) {
  if (bitmap.Empty() || bitmap.Bits() == nullptr || bitmap.PixelFormat() != TPixelFormat::pf24bit ||
      colors < 3 || colors > 256) {
    return std::nullopt;
  }
  TOctree full;
  full.InsertBitmap(bitmap, stop);
  const std::unique_ptr<TOctree> tree = ReducedTree(full, colors);
  const TOctreeIndexer indexer(*tree, tree->Palette());
  std::optional<TBitmap> diffused;
  if (diffuse) diffused = DiffuseErrors(bitmap, TOctreeQuantizeColor(indexer), stop);
  const TBitmap& colored = diffused ? *diffused : bitmap;
  return reduce_detail::IndexBitmap(
      colored, indexer.Palette(),
      [&indexer](const uint8_t* p) { return indexer.Index(p[2], p[1], p[0]); }, stop);
}

}  // namespace pelora
