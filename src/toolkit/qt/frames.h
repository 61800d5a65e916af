#pragma once

#include <string_view>

#include "platform/gdi/canvas.h"
#include "toolkit/geometry.h"

namespace pelora {

// Sets the canvas's pen or brush properties in one call.
void SetCanvasPen(TCanvas& canvas, TColor color, TPenStyle style, int width, TPenMode mode);
void SetCanvasBrush(TCanvas& canvas, TColor color, TBrushStyle style);

// `lines` nested 3-D frames, from `r` inward, one pixel apart. Kind 2 is raised (the innermost
// frame with its right and bottom edges only); kinds 1 and 3 are sunken, 3 in mono; other
// kinds draw like 1. Nothing for a missing canvas, kind 0 or lines < 1.
void Draw3DFrame(TCanvas* canvas, const TRect& r, int kind, int lines);

// Font height of a caption box whose inside is `inner_height` pixels high.
int CaptionBoxFontHeight(int inner_height);

// A 3-D frame with a button-face inside that shows `caption` centred in black, in a font
// whose height follows the inside's height (height - 4, within 5..15). The canvas's font
// colour and height are put back afterwards.
void DrawCaptionBox(std::string_view caption, TCanvas* canvas, const TRect& r, int kind, int lines);

}  // namespace pelora
