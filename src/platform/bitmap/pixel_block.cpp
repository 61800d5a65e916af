#include "platform/bitmap/pixel_block.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include <sys/mman.h>

namespace pelora {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// What a large block of `bytes` takes: whole huge pages.
size_t Mapped(size_t bytes) {
  return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// A mapping of whole huge pages: the kernel clears them and faults each in at once. The mapping
// is made one huge page longer and trimmed so that it starts on a huge-page boundary.
uint8_t* MapLarge(size_t bytes) {
  const size_t length = Mapped(bytes);
  void* area = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(area);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) ::munmap(area, aligned - start);
  const uintptr_t end = start + length + kHugePage;
  if (end > aligned + length)
    ::munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  auto* block = reinterpret_cast<uint8_t*>(aligned);
  // Advice only: where the kernel keeps to small pages the block still works.
  ::madvise(block, length, MADV_HUGEPAGE);
  return block;
}

// The one large block kept for reuse.
class TSpareBlock {
 public:
  uint8_t* Take(size_t bytes) {
    uint8_t* block = nullptr;
    size_t length = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      block = std::exchange(block_, nullptr);
      length = length_;
    }
    if (block == nullptr || length == Mapped(bytes)) return block;
    // A block of another size is not kept waiting: a picture of a new size has come.
    ::munmap(block, length);
    return nullptr;
  }

  void Give(uint8_t* block, size_t bytes) {
    uint8_t* old = nullptr;
    size_t old_length = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      old = std::exchange(block_, block);
      old_length = std::exchange(length_, Mapped(bytes));
    }
    if (old != nullptr) ::munmap(old, old_length);
  }

 private:
  std::mutex mutex_;
  uint8_t* block_ = nullptr;
  size_t length_ = 0;
};

TSpareBlock& Spare() {
  // Never destroyed: bitmaps in static storage may be freed after it would have been.
  static auto* spare = new TSpareBlock;
  return *spare;
}

}  // namespace

void TPixelBlockFree::operator()(uint8_t* block) const {
  if (!kLargePixelBlocksKept || bytes < kLargePixelBlock) {
    std::free(block);
    return;
  }
  Spare().Give(block, bytes);
}

TPixelBlock AllocatePixelBlock(size_t bytes, bool zeroed) {
  if (!kLargePixelBlocksKept || bytes < kLargePixelBlock) {
    void* block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    return TPixelBlock(static_cast<uint8_t*>(block), TPixelBlockFree{bytes});
  }
  if (uint8_t* kept = Spare().Take(bytes)) {
    if (zeroed) std::memset(kept, 0, bytes);
    return TPixelBlock(kept, TPixelBlockFree{bytes});
  }
  return TPixelBlock(MapLarge(bytes), TPixelBlockFree{bytes});
}

}  // namespace pelora
