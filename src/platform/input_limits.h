#pragma once

#include <cstddef>
#include <cstdint>

// Every limit that keeps a hostile or broken file from costing unbounded memory or time, in one
// place, each with the reason for its value. They are constants: a reader never widens them, and
// a test that needs a smaller limit passes one through the seam the guarded function offers.
namespace pelora {

// Pixels of one bitmap: 2^28, a 16384 × 16384 picture (1 GiB at 32 bits), past any camera's
// picture. Readers and allocations take it through PicturePixelLimit().
inline constexpr int64_t kPicturePixelLimit = int64_t{1} << 28;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// A fuzz target keeps pictures to 2^22 pixels: small pictures reach every branch and each run
// stays fast under the sanitizers. The tests of the same build keep the real limit, so the fuzz
// targets lower it when they start (fuzz/fuzz_limits.cpp).
inline constexpr int64_t kFuzzPicturePixelLimit = int64_t{1} << 22;
inline int64_t g_picture_pixel_limit = kPicturePixelLimit;
inline int64_t PicturePixelLimit() {
  return g_picture_pixel_limit;
}
#else
inline constexpr int64_t PicturePixelLimit() {
  return kPicturePixelLimit;
}
#endif

// A banded bitmap (a picture too large for one bitmap, whose bands each pass the pixel limit)
// may hold in all its bands at most the machine's memory divided by this: half of it, so that a
// picture fits with room to work on it.
inline constexpr int64_t kPictureMemoryDivisor = 2;
// A progressive JPEG with more scans than this is refused: each scan costs a pass over the whole
// picture, so a crafted file could otherwise keep the decoder busy for hours.
inline constexpr int kMaxJPEGScans = 500;
// libjpeg's working memory (coefficient buffers, quantiser histograms) is capped at 1 GiB: a
// progressive picture at the pixel limit with subsampled chroma (2 bytes a coefficient) fits.
inline constexpr long kMaxJPEGWorkingMemory = 1L << 30;

// Coordinates and sizes read from a metafile are clamped to this magnitude, so that no
// transform or allocation downstream sees absurd values: 2^27 keeps a sum or difference of two
// of them, scaled by a small factor, inside 32 bits.
inline constexpr int32_t kMetaCoordLimit = 1 << 27;
// DIBs embedded in a metafile are limited to 2^26 pixels: a scanned A4 page at 600 dpi fits.
inline constexpr int64_t kDibPixelLimit = int64_t{1} << 26;
// A metafile's object table and its stack of saved device states hold at most this many entries;
// the format counts objects in 16 bits, so no real metafile comes near it.
inline constexpr size_t kMaxGdiObjects = 65536;
// A metafile's font is drawn at most 2048 pixels high: a glyph larger than that is a broken
// size, and laying it out would cost the rasteriser seconds per character.
inline constexpr double kMaxMetafileFontPixels = 2048;
// A metafile for the printer is played at no more pixels than this (16 million, a page at
// 300 dpi) and stretched to the page from there.
inline constexpr double kMaxPrintMetafilePixels = 16e6;

// An EXIF IFD with more entries than this is not a camera's (they hold a few hundred);
// refusing it bounds the walk.
inline constexpr uint32_t kMaxExifIfdEntries = 4096;
// The main IFD and its three kinds of sub-IFD (EXIF, GPS, interoperability), each at most once:
// a fifth IFD can only come from a crafted file.
inline constexpr size_t kMaxExifIfds = 4;
// No camera or print profile comes near 16 MB; a larger embedded ICC profile is not taken.
inline constexpr size_t kMaxIccBytes = 16u << 20;
// A JPEG XL file's EXIF or XMP box, which may come compressed, is read up to 16 MB: a camera's
// EXIF fits in 64 KB, and a box that unpacks to more can only be meant to exhaust memory.
inline constexpr size_t kMaxMetadataBoxBytes = 16u << 20;
// Of an icon file's entries only the first 256 are weighed for the one to show: the header
// counts entries in 16 bits, and Qt's reader walks the directory anew for each one, so a 1 KB
// file claiming 37522 entries held the reader for seconds; real icons have a handful.
inline constexpr int kMaxIconEntries = 256;

}  // namespace pelora
