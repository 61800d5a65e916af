#pragma once

#include <memory>

#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"

namespace pelora {

// Creates pens, brushes and fonts on a device context, selects them, and puts back what was
// selected before (and the pen's raster operation) when they are restored, replaced or the
// holder is released or destroyed. Qt paints only inside paint events, so the holder always
// works on a device context it is given (Attach) and never releases that context itself.
class MyDCPen {
 public:
  MyDCPen() = default;
  explicit MyDCPen(TDeviceContext* dc) { Attach(dc); }
  MyDCPen(const MyDCPen&) = delete;
  MyDCPen& operator=(const MyDCPen&) = delete;
  ~MyDCPen() { Release(); }

  // Releases any earlier context, then works on `dc` (may be null).
  void Attach(TDeviceContext* dc);
  // Restores pen, brush and font; afterwards no device context is held.
  void Release();
  TDeviceContext* DC() const { return dc_; }

  // Replaces the holder's pen by a new one and sets the ROP2 mode; returns the new pen, or
  // null when there is no device context or the pen cannot be made (the old state then stays
  // restored).
  const TGdiPen* SetPen(int style, int width, COLORREF color, int rop2 = R2_COPYPEN);
  void RestorePen();

  // Replaces the holder's brush (style BS_*, hatch HS_* for hatched brushes); returns
  // CurrentBrush().
  const TGdiBrush* SetBrush(uint32_t style, COLORREF color, int hatch = 0);
  void RestoreBrush();
  // The brush selected in the device context (for a metafile context, the created one).
  const TGdiBrush* CurrentBrush() const;

  const TGdiFont* SetFont(const LOGFONT& font);
  void RestoreFont();
  const TGdiFont* CurrentFont() const;

 private:
  // An object the holder made and selected, and the one it replaced in the device context.
  template <typename T>
  struct TSelection {
    std::unique_ptr<T> made;
    const T* replaced = nullptr;
  };
  // Puts back what `selection` replaced, then selects `object` (when there is one).
  template <typename T>
  void Select(TSelection<T>& selection, std::unique_ptr<T> object);
  template <typename T>
  void Restore(TSelection<T>& selection);
  // The object in use: the device context's own (`in_dc`), or for a metafile context, which
  // cannot report it, the one the holder made.
  template <typename T>
  const T* Current(const TSelection<T>& selection, const T* (TDeviceContext::*in_dc)() const) const;

  TDeviceContext* dc_ = nullptr;
  TSelection<TGdiPen> pen_;
  int old_rop2_ = 0;
  TSelection<TGdiBrush> brush_;
  TSelection<TGdiFont> font_;
};

}  // namespace pelora
