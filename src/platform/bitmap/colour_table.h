#pragma once

#include <cstdint>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// Entries a colour table written for the bitmap needs: its palette's, grown so that every
// pixel's index lies inside it (pixels read from a file may index past the palette they came
// with; the added entries are black, as such pixels show). 0 for stores without a palette.
uint32_t ColourTableEntries(const TBitmap& bitmap);

}  // namespace pelora
