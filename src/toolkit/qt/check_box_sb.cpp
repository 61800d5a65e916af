/*
 * Draws sunken check boxes on a canvas and turns them into speed-button glyphs. MakeGlyph paints a
 * box into a white QImage through a device context and canvas, then copies each pixel into a 4-bit
 * bitmap with a fixed palette. KWCheckBoxSB makes its empty and ticked glyphs once and keeps a map
 * from each button to its state, swapping the button's glyph whenever the state is set.
 */
#include "toolkit/qt/check_box_sb.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/gdi/device_context.h"
#include "toolkit/qt/frames.h"
#include "toolkit/qt/speed_button.h"

namespace pelora {
namespace {

constexpr COLORREF kBoxFace = RGB(240, 240, 240);
constexpr COLORREF kDotGrey = RGB(192, 192, 192);
constexpr COLORREF kGreyTick = RGB(128, 128, 128);

TColor AsColor(COLORREF c) {
  return static_cast<TColor>(c);
}

void DrawTick(TCanvas& canvas, const TRect& r, int n) {
  const TRect inner = InflatedRect(r, n);
  const int x0 = inner.Left + 2;
  const int length = inner.Bottom - inner.Top - n + 1;
  // Draws n vertical strokes and n + 1 rising strokes, each one pixel right of the last, so n sets
  // the tick's thickness. With n = 2 the verticals are at x0 and x0 + 1 and the diagonals run from
  // x0 to x0 + 2.
  for (int i = 0; i <= n; ++i) {
    const int x = x0 + i;
    if (i < n) {
      canvas.MoveTo(x, inner.Bottom);
      canvas.LineTo(x, inner.Bottom - length);
    }
    // The diagonal climbs one pixel for each pixel to the right and stops at the inner right edge.
    const int end = std::min(x + length, inner.Right);
    canvas.MoveTo(x, inner.Bottom);
    canvas.LineTo(end, inner.Bottom - (end - x));
  }
}

TRGBQuad QuadOf(COLORREF c) {
  return RGBQuad(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The glyph palette, system colours resolved now.
std::vector<TRGBQuad> GlyphPalette() {
  const TColor colors[] = {clBlack,
                           cl3DDkShadow,
                           clBtnShadow,
                           clWindow,
                           clLime,
                           clBtnFace,
                           clMenu,
                           clBtnHighlight,
                           cl3DLight,
                           AsColor(kBoxFace),
                           AsColor(RGB(255, 255, 255))};
  std::vector<TRGBQuad> palette;
  // The colours are turned into RGB values at call time, so a glyph keeps the colours it was made
  // with.
  for (const TColor c : colors) palette.push_back(QuadOf(ColorToRGB(c)));
  return palette;
}

TBitmap MakeGlyph(int w, int h, bool ticked) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The painter, device context and canvas end at this brace, before the image's pixels are
    // read.
    QPainter painter(&image);
    TDeviceContext dc(painter);
    TCanvas canvas(dc);
    DrawCheckBox(canvas, Rect(0, 0, w, h), ticked ? kCheckBoxTicked : kCheckBoxEmpty, clBlack);
  }
  TBitmap glyph(w, h, TPixelFormat::pf4bit);
  glyph.SetPalette(GlyphPalette());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QRgb c = image.pixel(x, y);
      glyph.SetPixelColor(x, y,
                          RGBQuad(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                                  static_cast<uint8_t>(qBlue(c))));
    }
  }
  // This pixel is written after the copy, so it overrides whatever the box drew in that corner.
  glyph.SetPixelColor(0, h - 1, RGBQuad(0, 255, 0));
  return glyph;
}

}  // namespace

void DrawCheckBox(TCanvas& canvas, const TRect& r, int kind, TColor tick) {
  if (r.Width() < 2 || r.Height() < 2) {
    const TPoint c = RectCenter(r);
    canvas.Brush.Color = kind == kCheckBoxTicked ? tick : AsColor(kDotGrey);
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(Rect(c.x, c.y, c.x + 1, c.y + 1));
    return;
  }
  SetCanvasBrush(canvas, AsColor(kBoxFace), TBrushStyle::bsSolid);
  canvas.FillRect(r);
  // n is both the frame thickness and the tick's, so boxes under 8 pixels on either side get thin
  // lines.
  const int n = r.Width() >= 8 && r.Height() >= 8 ? 2 : 1;
  Draw3DFrame(&canvas, r, 1, n);
  SetCanvasPen(canvas, tick, TPenStyle::psSolid, 1, TPenMode::pmCopy);
  if (kind == kCheckBoxEmpty) {
    canvas.Pen.Mode = TPenMode::pmNop;
    return;
  }
  if (kind == kCheckBoxGreyTicked) canvas.Pen.Color = AsColor(kGreyTick);
  DrawTick(canvas, r, n);
}

KWCheckBoxSB::KWCheckBoxSB(int w, int h)
    : empty_(MakeGlyph(std::max(w, 5), std::max(h, 5), false)),
      ticked_(MakeGlyph(std::max(w, 5), std::max(h, 5), true)) {}

void KWCheckBoxSB::Add(QWidget* control, bool checked) {
  auto* button = qobject_cast<TSpeedButton*>(control);
  if (button == nullptr) return;
  button->SetGroupIndex(0);
  states_[button] = checked;
  button->SetGlyph(Glyph(checked));
}

void KWCheckBoxSB::SetChecked(QWidget* control, bool checked) {
  auto* button = qobject_cast<TSpeedButton*>(control);
  const auto it = states_.find(button);
  // A control that is not a speed button casts to null, which Add never stores, so nothing
  // changes.
  if (it == states_.end()) return;
  it->second = checked;
  button->SetGlyph(Glyph(checked));
}

bool KWCheckBoxSB::IsChecked(const QWidget* control) const {
  const auto it = states_.find(qobject_cast<const TSpeedButton*>(control));
  return it != states_.end() && it->second;
}

void KWCheckBoxSB::Toggle(QWidget* control) {
  SetChecked(control, !IsChecked(control));
}

TSpeedButton* KWCheckBoxSB::ButtonAt(int n) const {
  if (n < 0 || n >= Count()) return nullptr;
  // std::next walks the map one step at a time. The order follows pointer values, not the order of
  // Add.
  return std::next(states_.begin(), n)->first;
}

}  // namespace pelora
