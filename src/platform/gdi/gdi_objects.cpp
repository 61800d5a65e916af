/*
 * Creates pens, brushes and fonts after checking their styles and clearing each colour's top byte,
 * handing ownership to the caller, and keeps the stock objects as function-local statics that
 * every device context shares and nobody deletes.
 */
#include "platform/gdi/gdi_objects.h"

namespace pelora {

std::unique_ptr<TGdiPen> CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  // A negative width becomes 0, which draws the same one-pixel line as width 1.
  return std::make_unique<TGdiPen>(style, width < 0 ? 0 : width, color & 0xFFFFFF);
}

std::unique_ptr<TGdiBrush> CreateBrushIndirect(const LOGBRUSH& brush) {
  // lbHatch is checked only for BS_HATCHED brushes.
  if (brush.lbStyle > BS_HATCHED) return nullptr;
  if (brush.lbStyle == BS_HATCHED &&
      (brush.lbHatch < HS_HORIZONTAL || brush.lbHatch > HS_DIAGCROSS)) {
    return nullptr;
  }
  LOGBRUSH copy = brush;
  copy.lbColor &= 0xFFFFFF;
  return std::make_unique<TGdiBrush>(copy);
}

std::unique_ptr<TGdiBrush> CreateSolidBrush(COLORREF color) {
  return CreateBrushIndirect(LOGBRUSH{BS_SOLID, color, 0});
}

std::unique_ptr<TGdiFont> CreateFontIndirect(const LOGFONT& font) {
  return std::make_unique<TGdiFont>(font);
}

const TGdiPen* StockBlackPen() {
  // Built on the first call and kept until the program ends.
  static const TGdiPen pen(PS_SOLID, 0, RGB(0, 0, 0));
  return &pen;
}

const TGdiBrush* StockWhiteBrush() {
  static const TGdiBrush brush(LOGBRUSH{BS_SOLID, RGB(255, 255, 255), 0});
  return &brush;
}

const TGdiFont* StockSystemFont() {
  static const TGdiFont font(LOGFONT{-12, 400, false, false, false, "IPAGothic"});
  return &font;
}

}  // namespace pelora
