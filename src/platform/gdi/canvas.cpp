/*
 * Turns the plain Pen, Brush and Font property values of TCanvas into GDI objects and
 * device-context settings, and forwards each drawing call to TDeviceContext. Every drawing call
 * except MoveTo runs Realize first, which builds fresh objects from the current properties,
 * selects them and only then lets the previous ones go, so property changes take effect at the
 * next call. The constructor records what the device context had selected and the destructor puts
 * it back.
 */
#include "platform/gdi/canvas.h"

namespace pelora {
namespace {

int PenStyleCode(TPenStyle style) {
  return static_cast<int>(style);  // same order as PS_SOLID .. PS_INSIDEFRAME
}

LOGBRUSH BrushOf(const TCanvasBrush& brush) {
  const COLORREF color = ColorToRGB(brush.Color);
  switch (brush.Style) {
    case TBrushStyle::bsSolid:
      return LOGBRUSH{BS_SOLID, color, 0};
    case TBrushStyle::bsClear:
      return LOGBRUSH{BS_NULL, color, 0};
    default:
      // The hatch index is the style's distance from bsHorizontal, which lines up with the HS_
      // constants: bsHorizontal gives 0, bsFDiagonal gives 2 (HS_FDIAGONAL), bsDiagCross gives 5
      // (HS_DIAGCROSS).
      return LOGBRUSH{BS_HATCHED, color,
                      static_cast<int>(brush.Style) - static_cast<int>(TBrushStyle::bsHorizontal)};
  }
}

}  // namespace

int PenModeToROP2(TPenMode mode) {
  switch (mode) {
    case TPenMode::pmBlack:
      return R2_BLACK;
    case TPenMode::pmWhite:
      return R2_WHITE;
    case TPenMode::pmNop:
      return R2_NOP;
    case TPenMode::pmNot:
      return R2_NOT;
    case TPenMode::pmCopy:
      return R2_COPYPEN;
    case TPenMode::pmNotCopy:
      return R2_NOTCOPYPEN;
    case TPenMode::pmMergePenNot:
      return R2_MERGEPENNOT;
    case TPenMode::pmMaskPenNot:
      return R2_MASKPENNOT;
    case TPenMode::pmMergeNotPen:
      return R2_MERGENOTPEN;
    case TPenMode::pmMaskNotPen:
      return R2_MASKNOTPEN;
    case TPenMode::pmMerge:
      return R2_MERGEPEN;
    case TPenMode::pmNotMerge:
      return R2_NOTMERGEPEN;
    case TPenMode::pmMask:
      return R2_MASKPEN;
    case TPenMode::pmNotMask:
      return R2_NOTMASKPEN;
    case TPenMode::pmXor:
      return R2_XORPEN;
    case TPenMode::pmNotXor:
      return R2_NOTXORPEN;
  }
  // Reached only for a value outside the enumerators; it falls back to plain copying.
  return R2_COPYPEN;
}

TCanvas::TCanvas(TDeviceContext& dc)
    : dc_(dc),
      old_pen_(dc.CurrentPen()),
      old_brush_(dc.CurrentBrush()),
      old_font_(dc.CurrentFont()),
      old_rop2_(dc.GetROP2()) {}

// Runs before the members are destroyed, so the device context is pointed back at its old objects
// while pen_, brush_ and font_ still exist and never refers to a freed one.
TCanvas::~TCanvas() {
  dc_.SelectObject(old_pen_);
  dc_.SelectObject(old_brush_);
  dc_.SelectObject(old_font_);
  dc_.SetROP2(old_rop2_);
}

void TCanvas::Realize() {
  // New objects are built on every call from the current properties; when CreatePen or
  // CreateBrushIndirect rejects a style it returns null and that object is not selected.
  auto pen = CreatePen(PenStyleCode(Pen.Style), Pen.Width, ColorToRGB(Pen.Color));
  auto brush = CreateBrushIndirect(BrushOf(Brush));
  LOGFONT lf;
  lf.lfHeight = Font.Height;
  lf.lfWeight = Font.Bold ? 700 : 400;
  lf.lfItalic = Font.Italic;
  lf.lfUnderline = Font.Underline;
  lf.lfFaceName = Font.Name;
  auto font = CreateFontIndirect(lf);
  // Select the new objects before the old ones are destroyed, so nothing selected dangles.
  if (pen) dc_.SelectObject(pen.get());
  if (brush) dc_.SelectObject(brush.get());
  dc_.SelectObject(font.get());
  pen_ = std::move(pen);
  brush_ = std::move(brush);
  font_ = std::move(font);
  dc_.SetROP2(PenModeToROP2(Pen.Mode));
  dc_.SetTextColor(ColorToRGB(Font.Color));
  dc_.SetBkColor(ColorToRGB(Brush.Color));
  dc_.SetBkMode(Brush.Style == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE);
}

// Realizes first so a caller drawing straight on the returned context gets the canvas's current
// pen, brush, font and modes.
TDeviceContext& TCanvas::Handle() {
  Realize();
  return dc_;
}

void TCanvas::MoveTo(int x, int y) {
  dc_.MoveTo(x, y);
}

void TCanvas::LineTo(int x, int y) {
  Realize();
  dc_.LineTo(x, y);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  Realize();
  dc_.Rectangle(left, top, right, bottom);
}

void TCanvas::FillRect(const TRect& r) {
  Realize();
  // The device context's FillRect and FrameRect ignore ROP2; a bsClear brush becomes BS_NULL, for
  // which they draw nothing.
  dc_.FillRect(r, brush_.get());
}

void TCanvas::FrameRect(const TRect& r) {
  Realize();
  dc_.FrameRect(r, brush_.get());
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  Realize();
  dc_.TextOut(x, y, text);
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
  Realize();
  // With a bsClear brush this fill draws nothing, and since the background mode is then
  // TRANSPARENT the text goes straight over what lies below.
  dc_.FillRect(r, brush_.get());
  dc_.TextOut(x, y, text, &r);
}

int TCanvas::TextWidth(std::string_view text) {
  Realize();
  return dc_.TextExtent(text).x;
}

}  // namespace pelora
