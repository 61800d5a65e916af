#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/geometry/geometry.h"

class QPainter;

namespace pelora {

// Raster operations of the pen (SetROP2).
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// DrawEdge edges and flags.
inline constexpr unsigned BDR_RAISEDOUTER = 0x1;
inline constexpr unsigned BDR_SUNKENOUTER = 0x2;
inline constexpr unsigned BDR_RAISEDINNER = 0x4;
inline constexpr unsigned BDR_SUNKENINNER = 0x8;
inline constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr unsigned BF_LEFT = 0x1;
inline constexpr unsigned BF_TOP = 0x2;
inline constexpr unsigned BF_RIGHT = 0x4;
inline constexpr unsigned BF_BOTTOM = 0x8;
inline constexpr unsigned BF_RECT = 0xF;
inline constexpr unsigned BF_DIAGONAL = 0x10;
inline constexpr unsigned BF_MIDDLE = 0x800;
inline constexpr unsigned BF_SOFT = 0x1000;
inline constexpr unsigned BF_ADJUST = 0x2000;
inline constexpr unsigned BF_FLAT = 0x4000;
inline constexpr unsigned BF_MONO = 0x8000;

// DrawFrameControl types and states (buttons only).
inline constexpr unsigned DFC_BUTTON = 4;
inline constexpr unsigned DFCS_BUTTONCHECK = 0x0;
inline constexpr unsigned DFCS_BUTTONRADIO = 0x4;
inline constexpr unsigned DFCS_BUTTONPUSH = 0x10;
inline constexpr unsigned DFCS_INACTIVE = 0x100;
inline constexpr unsigned DFCS_PUSHED = 0x200;
inline constexpr unsigned DFCS_CHECKED = 0x400;
inline constexpr unsigned DFCS_FLAT = 0x4000;
inline constexpr unsigned DFCS_MONO = 0x8000;

// A device context in the manner of GDI, drawing through an active QPainter without
// anti-aliasing, so that pixels land where GDI puts them. It starts with the stock black pen,
// white brush and system font, R2_COPYPEN, black text on an opaque white background.
// Selected objects are borrowed: they must outlive their selection.
class TDeviceContext {
 public:
  // `object_type` is what GetObjectType would report: OBJ_DC for a window, OBJ_MEMDC for an
  // image in memory, OBJ_METADC / OBJ_ENHMETADC for a metafile being recorded.
  explicit TDeviceContext(QPainter& painter, uint32_t object_type = OBJ_MEMDC);
  TDeviceContext(const TDeviceContext&) = delete;
  TDeviceContext& operator=(const TDeviceContext&) = delete;

  uint32_t ObjectType() const { return object_type_; }

  // SelectObject: returns the object selected before (null and no change for a null object).
  const TGdiPen* SelectObject(const TGdiPen* pen);
  const TGdiBrush* SelectObject(const TGdiBrush* brush);
  const TGdiFont* SelectObject(const TGdiFont* font);
  const TGdiPen* CurrentPen() const { return pen_; }
  const TGdiBrush* CurrentBrush() const { return brush_; }
  const TGdiFont* CurrentFont() const { return font_; }

  // Returns the previous mode, or 0 (and no change) for a mode outside 1..16.
  int SetROP2(int mode);
  int GetROP2() const { return rop2_; }
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return text_color_; }
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return bk_color_; }
  int SetBkMode(int mode);

  // Lines with the current pen and ROP2; LineTo leaves out its end point, as GDI does.
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Outline with the pen, inside with the brush, both through ROP2; Right and Bottom excluded.
  void Rectangle(int left, int top, int right, int bottom);
  // Fill and 1-pixel frame with a brush, ignoring ROP2.
  void FillRect(const TRect& r, const TGdiBrush* brush);
  void FrameRect(const TRect& r, const TGdiBrush* brush);
  // 3-D edges in the system colours; false for BF_DIAGONAL, which is not drawn.
  bool DrawEdge(TRect& r, unsigned edge, unsigned flags);
  // Push buttons, check boxes and radio buttons; false for other types.
  bool DrawFrameControl(const TRect& r, unsigned type, unsigned state);
  // Text with its cell's top-left corner at (x, y), in the selected font and text colour,
  // on the background colour when the mode is OPAQUE; `clip` limits it when given.
  void TextOut(int x, int y, std::string_view text, const TRect* clip = nullptr);
  // Width and height of the text's cell in the selected font.
  TPoint TextExtent(std::string_view text);

 private:
  // The device's area with a one-pixel margin.
  TRect DeviceBounds() const;
  // Pixels of a 1-pixel line from `from` up to (not including) `to`, following the pen's
  // dash pattern, then drawn through ROP2.
  void PenLine(TPoint from, TPoint to);
  void PlotPenPixels(const std::vector<TPoint>& pixels);
  void FillWithBrush(const TRect& r, const TGdiBrush* brush, bool through_rop);
  void SolidRect(const TRect& r, COLORREF color);
  void EdgeLines(const TRect& r, unsigned sides, COLORREF top_left, COLORREF bottom_right);
  void CheckBox(const TRect& r, unsigned state);
  void RadioButton(const TRect& r, unsigned state);

  QPainter& painter_;
  uint32_t object_type_;
  const TGdiPen* pen_;
  const TGdiBrush* brush_;
  const TGdiFont* font_;
  int rop2_ = R2_COPYPEN;
  COLORREF text_color_ = RGB(0, 0, 0);
  COLORREF bk_color_ = RGB(255, 255, 255);
  int bk_mode_ = OPAQUE;
  TPoint position_;
};

}  // namespace pelora
