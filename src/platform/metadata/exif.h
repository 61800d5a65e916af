#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelora {

// EXIF blocks as a JPEG's APP1 segment (after its "Exif\0\0" mark) and a PNG's eXIf chunk hold
// them: a TIFF header and its IFDs. Every byte is read as hostile: each read is checked against
// the block's end, each IFD is visited once, and a fault anywhere means the block is treated as
// if there were none.

// The Orientation of the first IFD, 1..8; 1 when there is none or the block is malformed.
int ExifOrientation(const uint8_t* data, size_t size);

// The block to write into a saved copy of the picture: the link to the second IFD (the embedded
// thumbnail, which would show the old pixels) removed and the bytes after the last one still
// referenced (usually that thumbnail) cut off; Orientation (when present) set to 1 when the
// pixels were turned upright, kept otherwise. Empty when the block is malformed, so nothing
// broken is ever copied.
std::vector<uint8_t> ExifForCopy(const uint8_t* data, size_t size, bool turned_upright);

}  // namespace pelora
