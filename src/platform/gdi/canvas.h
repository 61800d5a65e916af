#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/gdi/device_context.h"
#include "platform/gdi/sys_colors.h"

namespace pelora {

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};
enum class TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

// The ROP2 code of a pen mode.
int PenModeToROP2(TPenMode mode);

struct TCanvasPen {
  TColor Color = clBlack;
  TPenStyle Style = TPenStyle::psSolid;
  int Width = 1;
  TPenMode Mode = TPenMode::pmCopy;
};

struct TCanvasBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

struct TCanvasFont {
  TColor Color = clWindowText;
  int Height = -12;  // pixels, as LOGFONT.lfHeight
  std::string Name = "IPAGothic";
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
};

// A drawing surface in the manner of the VCL canvas: Pen, Brush and Font are plain
// properties, turned into GDI objects on the device context at each drawing call. Text is
// drawn on the brush colour unless the brush style is bsClear. When the canvas goes away the
// device context gets back the objects it had before.
class TCanvas {
 public:
  explicit TCanvas(TDeviceContext& dc);
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas();

  TCanvasPen Pen;
  TCanvasBrush Brush;
  TCanvasFont Font;

  // The device context with the canvas's pen, brush and font selected.
  TDeviceContext& Handle();

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int left, int top, int right, int bottom);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void TextOut(int x, int y, std::string_view text);
  // Text with its top-left corner at (x, y), clipped to `r`; the brush fills `r` first unless
  // it is bsClear.
  void TextRect(const TRect& r, int x, int y, std::string_view text);
  int TextWidth(std::string_view text);

 private:
  void Realize();

  TDeviceContext& dc_;
  const TGdiPen* old_pen_;
  const TGdiBrush* old_brush_;
  const TGdiFont* old_font_;
  int old_rop2_;
  std::unique_ptr<TGdiPen> pen_;
  std::unique_ptr<TGdiBrush> brush_;
  std::unique_ptr<TGdiFont> font_;
};

}  // namespace pelora
