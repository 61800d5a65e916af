#pragma once

#include <optional>

#include "platform/bitmap/bitmap.h"
#include "platform/cancel.h"

namespace pelora {

// Turn 0: 90 degrees to the left ("左90度回転"); 1: 180 degrees (" 180度回転"); 2: 90 degrees
// to the right ("右90度回転"). Nothing for an empty bitmap or another turn.
std::optional<TBitmap> RotateBitmapQuarter(const TBitmap& bitmap, int turn,
                                           const std::stop_token& stop = {});

}  // namespace pelora
