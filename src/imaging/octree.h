#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap/bitmap.h"
#include "platform/cancel.h"

namespace pelora {

class TOctree;

// One node of the colour octree. Child i holds the colours whose bit (7 − depth) of red,
// green and blue is bit 2, 1 and 0 of i. A leaf is a palette colour.
class TOctreeNode {
 public:
  TOctreeNode(TOctree& tree, TOctreeNode* parent);
  ~TOctreeNode();
  TOctreeNode(const TOctreeNode&) = delete;
  TOctreeNode& operator=(const TOctreeNode&) = delete;

  bool IsLeaf() const { return leaf_; }
  // Not a leaf, and every existing child is one.
  bool IsFork() const { return !leaf_ && child_count_ == leaf_child_count_; }
  void MakeLeaf();
  // Deletes the children and makes this node a leaf holding their pixels.
  void Collapse();
  TOctreeNode* Child(int i) const { return children_[static_cast<size_t>(i)].get(); }
  TOctreeNode& ChildOrNew(int i, bool leaf);

  uint32_t pixel_count = 0;
  uint64_t red_sum = 0;
  uint64_t green_sum = 0;
  uint64_t blue_sum = 0;
  uint8_t color_index = 0;

 private:
  TOctree& tree_;
  TOctreeNode* parent_;
  bool leaf_ = false;
  uint32_t child_count_ = 0;
  uint32_t leaf_child_count_ = 0;
  std::array<std::unique_ptr<TOctreeNode>, 8> children_;
};

// Visits a tree in post-order: children 0 .. 7 (one level deeper) before their parent.
class TOctreeNodeVisitor {
 public:
  virtual ~TOctreeNodeVisitor() = default;
  virtual void Visit(TOctreeNode& node, int depth, bool& go_on) = 0;
};

// The colour octree: counts colours down to six bits a channel and merges the rarest branches
// until the wanted number of leaves (palette colours) remains.
class TOctree {
 public:
  static constexpr uint32_t kNodeCap = 100000;
  static constexpr uint32_t kNodeTrimTarget = 99000;

  TOctree();
  ~TOctree();
  TOctree(const TOctree&) = delete;
  TOctree& operator=(const TOctree&) = delete;

  // Adds one pixel; keeps the tree at about kNodeCap nodes.
  void Insert(uint8_t red, uint8_t green, uint8_t blue);
  void InsertBitmap(const TBitmap& bitmap, const std::stop_token& stop = {});
  // Merges branches until at most `leaves` leaves remain, then numbers the leaves in post-order.
  void Reduce(uint32_t leaves);
  // The palette: each leaf's mean colour, in the order of the colour indices (at most 256).
  std::vector<TRGBQuad> Palette();
  // The leaf the colour leads to, or nullptr where its branch is missing.
  const TOctreeNode* Find(uint8_t red, uint8_t green, uint8_t blue) const;
  // A copy of the counts and structure (not of the palette numbering).
  std::unique_ptr<TOctree> Clone() const;

  bool Traverse(TOctreeNodeVisitor& visitor);

  TOctreeNode& Root() { return *root_; }
  uint32_t node_count = 0;
  uint32_t leaf_count = 0;
  uint32_t index_counter = 0;
  // The trim threshold; also carries the smallest pixel count of a fork node.
  uint64_t threshold = 0;
  std::array<uint64_t, 3> estimates{};  // for the thresholds m + 2, m + 4, m + 8

 private:
  void TrimToCap();
  std::unique_ptr<TOctreeNode> root_;
};

// A fork node with at most the tree's threshold of pixels loses its children and becomes a leaf.
class TTrimNodeVisitor : public TOctreeNodeVisitor {
 public:
  explicit TTrimNodeVisitor(TOctree& tree) : tree_(tree) {}
  void Visit(TOctreeNode& node, int depth, bool& go_on) override;

 private:
  TOctree& tree_;
};

// The tree's threshold becomes the smallest pixel count of a fork node.
class TGetMinForkPixels : public TOctreeNodeVisitor {
 public:
  explicit TGetMinForkPixels(TOctree& tree);
  void Visit(TOctreeNode& node, int depth, bool& go_on) override;

 private:
  TOctree& tree_;
};

// Estimates how many nodes thresholds of m + 2, m + 4 and m + 8 would remove.
class TCountSmallForkNodes : public TOctreeNodeVisitor {
 public:
  explicit TCountSmallForkNodes(TOctree& tree) : tree_(tree) {}
  void Visit(TOctreeNode& node, int depth, bool& go_on) override;

 private:
  TOctree& tree_;
};

// Numbers the leaves in visiting order.
class TColorIndexVisitor : public TOctreeNodeVisitor {
 public:
  explicit TColorIndexVisitor(TOctree& tree) : tree_(tree) {}
  void Visit(TOctreeNode& node, int depth, bool& go_on) override;

 private:
  TOctree& tree_;
};

// Collects the leaves' mean colours, at most 256, in visiting order.
class TGetColorEntry : public TOctreeNodeVisitor {
 public:
  explicit TGetColorEntry(TOctree& tree) : tree_(tree) {}
  void Visit(TOctreeNode& node, int depth, bool& go_on) override;
  std::vector<TRGBQuad> entries;

 private:
  TOctree& tree_;
};

}  // namespace pelora
