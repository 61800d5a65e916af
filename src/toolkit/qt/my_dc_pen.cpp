#include "toolkit/qt/my_dc_pen.h"

namespace pelora {

void MyDCPen::Attach(TDeviceContext* dc) {
  Release();
  dc_ = dc;
}

void MyDCPen::Release() {
  if (dc_ != nullptr) {
    RestorePen();
    RestoreBrush();
    RestoreFont();
  }
  dc_ = nullptr;
}

const TGdiPen* MyDCPen::SetPen(int style, int width, COLORREF color, int rop2) {
  if (dc_ == nullptr) return pen_.get();
  RestorePen();
  std::unique_ptr<TGdiPen> pen = CreatePen(style, width, color);
  if (!pen) return nullptr;
  pen_ = std::move(pen);
  old_pen_ = dc_->SelectObject(pen_.get());
  old_rop2_ = dc_->SetROP2(rop2);
  return pen_.get();
}

void MyDCPen::RestorePen() {
  if (!pen_) return;
  if (dc_ != nullptr) {
    if (old_rop2_ != 0) dc_->SetROP2(old_rop2_);
    if (old_pen_ != nullptr) dc_->SelectObject(old_pen_);
  }
  pen_.reset();
  old_pen_ = nullptr;
  old_rop2_ = 0;
}

const TGdiBrush* MyDCPen::SetBrush(uint32_t style, COLORREF color, int hatch) {
  const LOGBRUSH lb{style, color, hatch};
  if (dc_ != nullptr) {
    RestoreBrush();
    brush_ = CreateBrushIndirect(lb);
    if (brush_) old_brush_ = dc_->SelectObject(brush_.get());
  }
  return CurrentBrush();
}

void MyDCPen::RestoreBrush() {
  if (dc_ != nullptr && old_brush_ != nullptr) dc_->SelectObject(old_brush_);
  brush_.reset();
  old_brush_ = nullptr;
}

const TGdiBrush* MyDCPen::CurrentBrush() const {
  if (dc_ == nullptr) return nullptr;
  switch (dc_->ObjectType()) {
    case OBJ_DC:
    case OBJ_MEMDC:
    case OBJ_ENHMETADC:
      return dc_->CurrentBrush();
    case OBJ_METADC:
      return brush_.get();
    default:
      return nullptr;
  }
}

const TGdiFont* MyDCPen::SetFont(const LOGFONT& font) {
  if (dc_ != nullptr) {
    RestoreFont();
    font_ = CreateFontIndirect(font);
    if (font_) old_font_ = dc_->SelectObject(font_.get());
  }
  return CurrentFont();
}

void MyDCPen::RestoreFont() {
  if (dc_ != nullptr && old_font_ != nullptr) dc_->SelectObject(old_font_);
  font_.reset();
  old_font_ = nullptr;
}

const TGdiFont* MyDCPen::CurrentFont() const {
  if (dc_ == nullptr) return nullptr;
  switch (dc_->ObjectType()) {
    case OBJ_DC:
    case OBJ_MEMDC:
    case OBJ_ENHMETADC:
      return dc_->CurrentFont();
    case OBJ_METADC:
      return font_.get();
    default:
      return nullptr;
  }
}

}  // namespace pelora
