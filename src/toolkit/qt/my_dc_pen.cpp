/*
 * Lets a borrowed device context use pens, brushes and fonts the holder creates, and later swaps
 * each one back for whatever it displaced. Every Set call goes through Select, which first calls
 * Restore, so the context's own object is remembered once and put back at the end. Release
 * restores all three objects before it drops the context. SetBrush and SetFont do nothing until
 * Attach has supplied a context, and SetPen then only returns the pen it already holds.
 */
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

template <typename T>
void MyDCPen::Select(TSelection<T>& selection, std::unique_ptr<T> object) {
  // Restoring first makes `replaced` hold the context's own object. Without it, SelectObject would
  // hand back the holder's previous object, which is freed as soon as `made` is overwritten.
  Restore(selection);
  selection.made = std::move(object);
  // A null object, from a failed creation, leaves `replaced` null, so the next Restore has nothing
  // to put back.
  if (selection.made) selection.replaced = dc_->SelectObject(selection.made.get());
}

template <typename T>
void MyDCPen::Restore(TSelection<T>& selection) {
  if (dc_ != nullptr && selection.replaced != nullptr) dc_->SelectObject(selection.replaced);
  selection.made.reset();
  selection.replaced = nullptr;
}

template <typename T>
const T* MyDCPen::Current(const TSelection<T>& selection,
                          const T* (TDeviceContext::*in_dc)() const) const {
  if (dc_ == nullptr) return nullptr;
  // Only device, memory and enhanced-metafile contexts are asked for their selected object. For
  // OBJ_METADC the holder's own object stands in, and any other type gives null.
  switch (dc_->ObjectType()) {
    case OBJ_DC:
    case OBJ_MEMDC:
    case OBJ_ENHMETADC:
      return (dc_->*in_dc)();
    case OBJ_METADC:
      return selection.made.get();
    default:
      return nullptr;
  }
}

const TGdiPen* MyDCPen::SetPen(int style, int width, COLORREF color, int rop2) {
  if (dc_ == nullptr) return pen_.made.get();
  RestorePen();
  std::unique_ptr<TGdiPen> pen = CreatePen(style, width, color);
  if (!pen) return nullptr;
  Select(pen_, std::move(pen));
  // The earlier raster mode is saved only here, so that RestorePen can put it back.
  old_rop2_ = dc_->SetROP2(rop2);
  return pen_.made.get();
}

void MyDCPen::RestorePen() {
  if (!pen_.made) return;
  // An old_rop2_ of 0 marks that no mode was saved, so nothing is set back.
  if (dc_ != nullptr && old_rop2_ != 0) dc_->SetROP2(old_rop2_);
  old_rop2_ = 0;
  Restore(pen_);
}

const TGdiBrush* MyDCPen::SetBrush(uint32_t style, COLORREF color, int hatch) {
  if (dc_ != nullptr) Select(brush_, CreateBrushIndirect(LOGBRUSH{style, color, hatch}));
  return CurrentBrush();
}

void MyDCPen::RestoreBrush() {
  Restore(brush_);
}

const TGdiBrush* MyDCPen::CurrentBrush() const {
  return Current(brush_, &TDeviceContext::CurrentBrush);
}

const TGdiFont* MyDCPen::SetFont(const LOGFONT& font) {
  if (dc_ != nullptr) Select(font_, CreateFontIndirect(font));
  return CurrentFont();
}

void MyDCPen::RestoreFont() {
  Restore(font_);
}

const TGdiFont* MyDCPen::CurrentFont() const {
  return Current(font_, &TDeviceContext::CurrentFont);
}

}  // namespace pelora
