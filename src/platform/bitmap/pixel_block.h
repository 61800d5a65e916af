#pragma once
// Memory for a bitmap's pixels.
//
// On this kind of machine the first write to a fresh page costs far more than the bytes written
// into it: the system has to find, clear and map the page, and under a hypervisor often fetch
// it from the host too. A large block is therefore mapped in whole 2 MiB pages and, once freed,
// kept for the next block of its size: a round trip lets go of the picture it compressed just
// before it decodes one of the same size, and every preview run replaces a rendition of the same
// size. One block at most is kept.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pelora {

// Blocks from this size up are mapped in huge pages and kept for reuse, except under the address
// sanitizer: there every block comes from the heap it watches, since a kept block would hide a
// use after free.
inline constexpr size_t kLargePixelBlock = size_t{8} << 20;
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLargePixelBlocksKept = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kLargePixelBlocksKept = false;
#else
inline constexpr bool kLargePixelBlocksKept = true;
#endif
#else
inline constexpr bool kLargePixelBlocksKept = true;
#endif

struct TPixelBlockFree {
  size_t bytes = 0;  // what was asked for; large blocks are returned by their size
  void operator()(uint8_t* block) const;
};
using TPixelBlock = std::unique_ptr<uint8_t[], TPixelBlockFree>;

// A block of `bytes` (not 0), all zero when `zeroed`, else of any content. Empty when the memory
// runs out.
TPixelBlock AllocatePixelBlock(size_t bytes, bool zeroed);

}  // namespace pelora
