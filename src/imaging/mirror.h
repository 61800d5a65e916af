#pragma once

#include <optional>

#include "platform/bitmap/bitmap.h"
#include "platform/cancel.h"

namespace pelora {

// The left-right mirror ("左右反転") when `vertical` is false, the top-bottom mirror
// ("上下反転") when true. Nothing for an empty bitmap.
std::optional<TBitmap> MirrorBitmap(const TBitmap& bitmap, bool vertical,
                                    const std::stop_token& stop = {});

}  // namespace pelora
