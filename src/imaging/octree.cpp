/*
 * Builds a colour octree from pixels and reduces it to a palette. Node constructors, destructors
 * and MakeLeaf keep the tree's node and leaf counts and each parent's child and leaf-child counts
 * current, and IsFork and trimming rely on those counts. Insert walks a pixel down to a depth-6
 * leaf, adding its colour to every node on the way, and trims whenever the node count passes
 * kNodeCap. Reduce repeatedly collapses small fork nodes, raising `threshold` from the estimates,
 * and numbers the leaves. The visitors share `threshold`, `estimates` and `index_counter` through
 * the tree.
 */
#include "imaging/octree.h"

#include <algorithm>

namespace pelora {

namespace {

int ChildIndex(uint8_t red, uint8_t green, uint8_t blue, int depth) {
  // Depth 0 reads the top bit. For example, red 0x80, green 0x00 and blue 0xFF give 4 | 0 | 1 = 5.
  const int shift = 7 - depth;
  return (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
}

// Children are visited before their parent, so a parent whose children collapsed earlier in the
// same pass can already count as a fork. Once a visitor clears go_on, false comes back up and the
// walk stops.
bool VisitPostOrder(TOctreeNode& node, int depth, TOctreeNodeVisitor& visitor) {
  for (int i = 0; i < 8; ++i) {
    TOctreeNode* child = node.Child(i);
    if (child != nullptr && !VisitPostOrder(*child, depth + 1, visitor)) return false;
  }
  bool go_on = true;
  visitor.Visit(node, depth, go_on);
  return go_on;
}

// The pixel counts of the parents of all nodes but the root.
void CollectParentCounts(const TOctreeNode& node, std::vector<uint32_t>& counts) {
  for (int i = 0; i < 8; ++i) {
    const TOctreeNode* child = node.Child(i);
    if (child == nullptr) continue;
    // The parent's count is pushed once per child, because each child vanishes exactly when its
    // parent is trimmed.
    counts.push_back(node.pixel_count);
    CollectParentCounts(*child, counts);
  }
}

void CopyInto(const TOctreeNode& from, TOctreeNode& to) {
  to.pixel_count = from.pixel_count;
  to.red_sum = from.red_sum;
  to.green_sum = from.green_sum;
  to.blue_sum = from.blue_sum;
  for (int i = 0; i < 8; ++i) {
    const TOctreeNode* child = from.Child(i);
    // Leaves are made through ChildOrNew so that the copy's leaf counts stay right; only the
    // root's leaf state is set separately.
    if (child != nullptr) CopyInto(*child, to.ChildOrNew(i, child->IsLeaf()));
  }
}

}  // namespace

TOctreeNode::TOctreeNode(TOctree& tree, TOctreeNode* parent) : tree_(tree), parent_(parent) {
  ++tree_.node_count;
  if (parent_ != nullptr) ++parent_->child_count_;
}

TOctreeNode::~TOctreeNode() {
  // Children go first, so their destructors update this node's counts while it still exists.
  for (auto& child : children_) child.reset();
  --tree_.node_count;
  if (parent_ != nullptr) --parent_->child_count_;
  if (leaf_) {
    --tree_.leaf_count;
    if (parent_ != nullptr) --parent_->leaf_child_count_;
  }
}

void TOctreeNode::MakeLeaf() {
  if (leaf_) return;
  leaf_ = true;
  ++tree_.leaf_count;
  if (parent_ != nullptr) ++parent_->leaf_child_count_;
}

void TOctreeNode::Collapse() {
  for (auto& child : children_) child.reset();
  MakeLeaf();
}

TOctreeNode& TOctreeNode::ChildOrNew(int i, bool leaf) {
  auto& slot = children_[static_cast<size_t>(i)];
  if (!slot) {
    slot = std::make_unique<TOctreeNode>(tree_, this);
    // The leaf is marked through MakeLeaf so that the tree's and parent's leaf counts rise with
    // it.
    if (leaf) slot->MakeLeaf();
  }
  return *slot;
}

TOctree::TOctree() : root_(std::make_unique<TOctreeNode>(*this, nullptr)) {}

TOctree::~TOctree() {
  root_.reset();
}

void TOctree::Insert(uint8_t red, uint8_t green, uint8_t blue) {
  TOctreeNode* node = root_.get();
  for (int depth = 0;; ++depth) {
    ++node->pixel_count;
    node->red_sum += red;
    node->green_sum += green;
    node->blue_sum += blue;
    if (node->IsLeaf()) break;
    // depth == 5 makes the child at depth 6 a leaf, so a colour is told apart by six bits a
    // channel.
    node = &node->ChildOrNew(ChildIndex(red, green, blue, depth), depth == 5);
  }
  if (node_count > kNodeCap) TrimToCap();
}

void TOctree::InsertBitmap(const TBitmap& bitmap, const std::stop_token& stop) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    ThrowIfStopped(stop);
    const uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 3) Insert(p[2], p[1], p[0]);
  }
}

// Trimming passes with thresholds 1, 2, 3 … until at most kNodeTrimTarget nodes remain. After
// the pass with threshold t every non-leaf node of at most t pixels has been merged into a
// leaf, whatever passes came before, and a node is gone exactly when its parent had at most t
// pixels; so the first sufficient t is found by counting, and one pass with it does the work.
void TOctree::TrimToCap() {
  std::vector<uint32_t> counts;
  counts.reserve(node_count);
  CollectParentCounts(*root_, counts);
  // node_count is above kNodeCap here, so excess is at least 1001, while counts holds node_count −
  // 1 entries.
  const size_t excess = node_count - kNodeTrimTarget;
  std::nth_element(counts.begin(), counts.begin() + static_cast<ptrdiff_t>(excess - 1),
                   counts.end());
  // The excess-th smallest parent count is the smallest t that removes at least `excess` nodes; it
  // is kept at 1 or more.
  threshold = std::max<uint64_t>(1, counts[excess - 1]);
  TTrimNodeVisitor trim(*this);
  Traverse(trim);
  ++threshold;
}

bool TOctree::Traverse(TOctreeNodeVisitor& visitor) {
  return VisitPostOrder(*root_, 0, visitor);
}

void TOctree::Reduce(uint32_t leaves) {
  threshold = 1;
  // Each round collapses forks up to the threshold. The threshold then drops to the smallest fork
  // count, and it rises by 2, 4 or 8 only when the estimates say the smaller steps would not
  // remove enough nodes. If no step is taken, the next round still collapses the smallest fork.
  while (leaf_count > leaves) {
    TTrimNodeVisitor trim(*this);
    Traverse(trim);
    TGetMinForkPixels min_fork(*this);
    Traverse(min_fork);
    estimates = {};
    TCountSmallForkNodes count_small(*this);
    Traverse(count_small);
    const int64_t excess = static_cast<int64_t>(node_count) - leaves;
    if (excess > static_cast<int64_t>(estimates[2])) {
      threshold += 8;
    } else if (excess > static_cast<int64_t>(estimates[1])) {
      threshold += 4;
    } else if (excess > static_cast<int64_t>(estimates[0])) {
      threshold += 2;
    }
  }
  // Leaves are numbered in the same post-order that Palette collects them in, so index and palette
  // entry match.
  index_counter = 0;
  TColorIndexVisitor number(*this);
  Traverse(number);
}

std::vector<TRGBQuad> TOctree::Palette() {
  // The counter is reset, so Palette can be called after Reduce without disturbing the numbering
  // it checks against.
  index_counter = 0;
  TGetColorEntry collect(*this);
  Traverse(collect);
  return std::move(collect.entries);
}

const TOctreeNode* TOctree::Find(uint8_t red, uint8_t green, uint8_t blue) const {
  const TOctreeNode* node = root_.get();
  // Stops at a missing child and returns nullptr, or at the first leaf on the colour's path.
  for (int depth = 0; node != nullptr && !node->IsLeaf(); ++depth) {
    node = node->Child(ChildIndex(red, green, blue, depth));
  }
  return node;
}

std::unique_ptr<TOctree> TOctree::Clone() const {
  auto copy = std::make_unique<TOctree>();
  CopyInto(*root_, copy->Root());
  // CopyInto marks only children as leaves, so a leaf root is marked here.
  if (root_->IsLeaf()) copy->Root().MakeLeaf();
  return copy;
}

void TTrimNodeVisitor::Visit(TOctreeNode& node, int, bool&) {
  // Only forks collapse, so the tree shrinks from the bottom, one level per node in a single pass.
  if (node.IsFork() && node.pixel_count <= tree_.threshold) node.Collapse();
}

TGetMinForkPixels::TGetMinForkPixels(TOctree& tree) : tree_(tree) {
  // The large start value is lowered by any fork's count and stays unchanged when there is no
  // fork.
  tree_.threshold = 999999999;
}

void TGetMinForkPixels::Visit(TOctreeNode& node, int, bool&) {
  if (node.IsFork()) tree_.threshold = std::min<uint64_t>(tree_.threshold, node.pixel_count);
}

void TCountSmallForkNodes::Visit(TOctreeNode& node, int, bool&) {
  if (node.IsLeaf()) return;
  const uint64_t p = node.pixel_count;
  const uint64_t m = tree_.threshold;
  // Collapsing a fork is counted as removing p − 1 nodes, using its pixel count as the bound on
  // its children.
  if (p <= m + 2) tree_.estimates[0] += p - 1;
  if (p <= m + 4) tree_.estimates[1] += p - 1;
  if (p <= m + 8) tree_.estimates[2] += p - 1;
}

void TColorIndexVisitor::Visit(TOctreeNode& node, int, bool&) {
  if (!node.IsLeaf()) return;
  node.color_index = static_cast<uint8_t>(tree_.index_counter);
  ++tree_.index_counter;
}

void TGetColorEntry::Visit(TOctreeNode& node, int, bool&) {
  // At most 256 entries, matching the one-byte color_index.
  if (!node.IsLeaf() || tree_.index_counter > 255) return;
  const auto mean = [&node](uint64_t sum) {
    // A leaf with no pixels gives black rather than dividing by zero.
    return static_cast<uint8_t>(node.pixel_count == 0 ? 0 : sum / node.pixel_count);
  };
  entries.push_back(RGBQuad(mean(node.red_sum), mean(node.green_sum), mean(node.blue_sum)));
  ++tree_.index_counter;
}

}  // namespace pelora
