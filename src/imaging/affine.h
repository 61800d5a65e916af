#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/bitmap/bitmap.h"
#include "platform/cancel.h"

namespace pelora {

// Rotates by `angle` radians about the source centre (sx0, sy0), which lands on the
// destination centre (dx0, dy0) of a width × height result; nearest pixel, `background` where
// no source pixel falls.
std::optional<TBitmap> AffineBitmap(const TBitmap& bitmap, int width, int height, int dx0, int dy0,
                                    double sx0, double sy0, double angle, uint32_t background,
                                    const std::stop_token& stop = {});

// The free rotation ("角度指定回転 .."): `degrees` clockwise on the screen, in a picture just
// large enough for the turned one, black in the corners.
std::optional<TBitmap> RotateBitmapByAngle(const TBitmap& bitmap, double degrees,
                                           const std::stop_token& stop = {});

// The angle box's reading of its text: trimmed, then its leading number ("+15", "-15 度",
// "2.5"); 0 when the text does not start with a number.
double AngleFromText(std::string_view text);

}  // namespace pelora
