/*
 * Canvas helpers: setters for pen and brush, nested 3-D edges drawn with the device context's
 * DrawEdge, and a caption box that draws such a frame, fills its inside and centres text there.
 */
#include "toolkit/qt/frames.h"

#include <algorithm>

namespace pelora {

void SetCanvasPen(TCanvas& canvas, TColor color, TPenStyle style, int width, TPenMode mode) {
  canvas.Pen.Color = color;
  canvas.Pen.Style = style;
  canvas.Pen.Width = width;
  canvas.Pen.Mode = mode;
}

void SetCanvasBrush(TCanvas& canvas, TColor color, TBrushStyle style) {
  canvas.Brush.Color = color;
  canvas.Brush.Style = style;
}

void Draw3DFrame(TCanvas* canvas, const TRect& r, int kind, int lines) {
  if (canvas == nullptr || kind == 0 || lines < 1) return;
  TDeviceContext& dc = canvas->Handle();
  TRect frame = r;
  for (int i = 0; i < lines; ++i) {
    const bool innermost = i == lines - 1;
    unsigned edge = 0;
    unsigned flags = BF_RECT;
    if (kind == 2) {
      edge = BDR_RAISEDINNER;
      if (innermost) flags = BF_RIGHT | BF_BOTTOM;
    } else {
      // Sunken kinds use the outer sunken edge for the first line and the inner one for every
      // later line.
      edge = i == 0 ? BDR_SUNKENOUTER : BDR_SUNKENINNER;
      if (kind == 3) flags |= BF_MONO;
    }
    dc.DrawEdge(frame, edge, flags);
    // Each pass moves the next edge by InflatedRect with 1 pixel.
    frame = InflatedRect(frame, 1);
  }
}

int CaptionBoxFontHeight(int inner_height) {
  // Example: inside 30 high gives 15, 12 gives 8, 6 gives 5.
  return std::clamp(inner_height - 4, 5, 15);
}

void DrawCaptionBox(std::string_view caption, TCanvas* canvas, const TRect& r, int kind,
                    int lines) {
  Draw3DFrame(canvas, r, kind, lines);
  // A negative line count is taken as 0, so the inside is then r itself.
  const TRect inner = InflatedRect(r, std::max(lines, 0));
  if (canvas == nullptr || inner.IsEmpty()) return;
  canvas->Brush.Color = clBtnFace;
  canvas->Brush.Style = TBrushStyle::bsSolid;
  canvas->FillRect(inner);
  const TColor old_color = canvas->Font.Color;
  const int old_height = canvas->Font.Height;
  canvas->Font.Color = clBlack;
  canvas->Font.Height = CaptionBoxFontHeight(inner.Height());
  // Example: inside 100 wide, text 40 gives Left + 30; text wider than the inside starts at Left.
  const int x = inner.Left + std::max(0, (inner.Width() - canvas->TextWidth(caption)) / 2);
  const int y = inner.Top + std::max(0, (inner.Height() - canvas->Font.Height) / 2);
  // TextRect clips to the inside, so a long caption is cut off.
  canvas->TextRect(inner, x, y, caption);
  canvas->Font.Color = old_color;
  canvas->Font.Height = old_height;
}

}  // namespace pelora
