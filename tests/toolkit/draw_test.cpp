/*
 * Tests drawing through TDeviceContext onto a QImage and reads the result back pixel by pixel.
 * MyDCPen selects pens, brushes and fonts into a context and must put back whatever it replaced,
 * on scope exit, on Release and on Attach. The context's lines, rectangles, fills, frames and
 * edges must land on exact pixels, with right and bottom edges left out. The frame and caption
 * helpers must paint with system colours. Every test starts from a fresh white Surface, so kWhite
 * in an expectation means the pixel was left untouched.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <climits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdi/canvas.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/sys_colors.h"
#include "toolkit/qt/frames.h"
#include "toolkit/qt/my_dc_pen.h"

namespace pelora {
namespace {

// The colours the tests draw with; white is also the surface's fill, so comparing with kWhite
// checks that nothing was drawn there.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGrey = RGB(100, 100, 100);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A white 40 x 30 image with a painter and a device context on it.
class Surface {
 public:
  // Valid coordinates are x 0..39 and y 0..29; larger values in the tests probe clipping.
  Surface() : image_(40, 30, QImage::Format_RGB32) {
    image_.fill(Qt::white);
    painter_ = std::make_unique<QPainter>(&image_);
    dc_ = std::make_unique<TDeviceContext>(*painter_);
  }
  TDeviceContext& DC() { return *dc_; }
  // Ends the painter so its pending drawing reaches the image before the read, then begins
  // painting on the same image again. The channels are repacked with RGB so they compare directly
  // with the COLORREF constants.
  COLORREF Pixel(int x, int y) {
    painter_->end();
    const QRgb c = image_.pixel(x, y);
    painter_->begin(&image_);
    return RGB(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
               static_cast<uint8_t>(qBlue(c)));
  }

 private:
  // Members are destroyed in reverse order: the context goes before the painter it was built on,
  // and the painter before the image it paints.
  QImage image_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<TDeviceContext> dc_;
};

// Two SetPen calls on one holder: the second replaces the first, yet the holder still restores the
// pen and mode that were there before the first call.
TEST(MyDCPen, RestoresThePenAndModeItReplaced) {
  Surface s;
  const TGdiPen* original = s.DC().CurrentPen();
  s.DC().SetROP2(R2_NOT);
  {
    MyDCPen holder(&s.DC());
    ASSERT_NE(holder.SetPen(PS_SOLID, 1, kRed, R2_COPYPEN), nullptr);
    ASSERT_NE(holder.SetPen(PS_SOLID, 1, kBlue, R2_COPYPEN), nullptr);
    // The mode passed to SetPen is set on the context along with the pen.
    EXPECT_EQ(s.DC().GetROP2(), R2_COPYPEN);
    s.DC().MoveTo(0, 0);
    s.DC().LineTo(10, 0);
    EXPECT_EQ(s.Pixel(5, 0), kBlue);
    EXPECT_EQ(s.Pixel(10, 0), kWhite);  // the end point is left out
  }
  EXPECT_EQ(s.DC().CurrentPen(), original);
  EXPECT_EQ(s.DC().GetROP2(), R2_NOT);
  // Copy mode is set again so the restored stock pen draws black instead of inverting the white.
  s.DC().SetROP2(R2_COPYPEN);
  s.DC().MoveTo(0, 2);
  s.DC().LineTo(10, 2);
  EXPECT_EQ(s.Pixel(5, 2), RGB(0, 0, 0));  // the stock black pen again
}

// A SetPen that fails, here with style 99, returns null and undoes the earlier successful call.
// The original pen and the context's starting R2_COPYPEN come back, not the XOR mode.
TEST(MyDCPen, FailedPenLeavesTheRestoredState) {
  Surface s;
  const TGdiPen* original = s.DC().CurrentPen();
  MyDCPen holder(&s.DC());
  ASSERT_NE(holder.SetPen(PS_SOLID, 1, kRed, R2_XORPEN), nullptr);
  EXPECT_EQ(holder.SetPen(99, 1, kRed, R2_COPYPEN), nullptr);
  EXPECT_EQ(s.DC().CurrentPen(), original);
  EXPECT_EQ(s.DC().GetROP2(), R2_COPYPEN);
  // A holder without a context returns null from both setters, and its restore and release calls
  // must still be callable.
  MyDCPen detached;
  EXPECT_EQ(detached.SetPen(PS_SOLID, 1, kRed), nullptr);
  EXPECT_EQ(detached.SetBrush(BS_SOLID, kRed), nullptr);
  detached.RestorePen();
  detached.Release();
}

TEST(MyDCPen, RestoresBrushAndFontOnRelease) {
  Surface s;
  const TGdiBrush* brush = s.DC().CurrentBrush();
  const TGdiFont* font = s.DC().CurrentFont();
  MyDCPen holder(&s.DC());
  const TGdiBrush* grey = holder.SetBrush(BS_SOLID, kGrey);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(holder.CurrentBrush(), grey);
  holder.SetFont(LOGFONT{-20, 700, false, false, false, "IPAGothic"});
  EXPECT_NE(s.DC().CurrentFont(), font);
  // The null pen leaves the rectangle unframed, so (5,5) shows only the grey brush.
  holder.SetPen(PS_NULL, 0, 0);
  s.DC().Rectangle(2, 2, 12, 12);
  EXPECT_EQ(s.Pixel(5, 5), kGrey);
  // Release restores brush and font and detaches the holder, so DC() reads null afterwards.
  holder.Release();
  EXPECT_EQ(holder.DC(), nullptr);
  EXPECT_EQ(s.DC().CurrentBrush(), brush);
  EXPECT_EQ(s.DC().CurrentFont(), font);
  // The frame of Rectangle(20,2,30,12) runs from (20,2) to (29,11); the right and bottom
  // coordinates are excluded, so (30,12) stays white.
  s.DC().Rectangle(20, 2, 30, 12);
  EXPECT_EQ(s.Pixel(25, 5), kWhite);  // the stock white brush inside a black frame
  EXPECT_EQ(s.Pixel(20, 2), RGB(0, 0, 0));
  EXPECT_EQ(s.Pixel(29, 11), RGB(0, 0, 0));
  EXPECT_EQ(s.Pixel(30, 12), kWhite);
}

// On a metafile context SetBrush returns the brush it created, and the context holds that brush as
// current.
TEST(MyDCPen, MetafileContextReportsTheCreatedBrush) {
  QImage image(4, 4, QImage::Format_RGB32);
  QPainter painter(&image);
  TDeviceContext meta(painter, OBJ_METADC);
  // Declared before the holder, which restores its selections into it when it ends.
  TDeviceContext other(painter, 99);
  MyDCPen holder(&meta);
  const TGdiBrush* created = holder.SetBrush(BS_HATCHED, kRed, HS_CROSS);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(meta.CurrentBrush(), created);
  // Attach first restores the old selections into meta, then switches the holder to the context of
  // type 99, where SetBrush gives null.
  holder.Attach(&other);
  EXPECT_NE(meta.CurrentBrush(), created);  // restored by Attach
  EXPECT_EQ(holder.SetBrush(BS_SOLID, kRed), nullptr);
}

TEST(DeviceContext, InvertingModesUndoThemselves) {
  Surface s;
  MyDCPen holder(&s.DC());
  // R2_NOT inverts the white under the pen to black, whatever the pen's colour.
  holder.SetPen(PS_SOLID, 1, kRed, R2_NOT);
  holder.SetBrush(BS_NULL, 0);
  s.DC().Rectangle(5, 5, 15, 12);
  // The frame of Rectangle(5,5,15,12) covers x 5..14 and y 5..11; (9,8) lies inside and the null
  // brush leaves it alone.
  EXPECT_EQ(s.Pixel(5, 5), RGB(0, 0, 0));
  EXPECT_EQ(s.Pixel(14, 11), RGB(0, 0, 0));
  EXPECT_EQ(s.Pixel(9, 8), kWhite);
  // Inverting the same frame again turns it back to white; the loop also checks one pixel beyond
  // each end.
  s.DC().Rectangle(5, 5, 15, 12);
  for (int x = 4; x <= 15; ++x) EXPECT_EQ(s.Pixel(x, 5), kWhite) << x;
  holder.SetPen(PS_SOLID, 1, kRed, R2_XORPEN);
  s.DC().MoveTo(0, 20);
  s.DC().LineTo(30, 20);
  // XOR of red (255,0,0) with white (255,255,255) gives (0,255,255).
  EXPECT_EQ(s.Pixel(3, 20), RGB(0, 255, 255));
}

TEST(DeviceContext, AbsurdCoordinatesAreClipped) {
  Surface s;
  MyDCPen holder(&s.DC());
  holder.SetPen(PS_SOLID, 1, kRed, R2_NOT);
  holder.SetBrush(BS_NULL, 0);
  // A rectangle spanning the whole int range has every edge off the image, so nothing visible
  // changes.
  s.DC().Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(s.Pixel(5, 5), kWhite);  // the frame lies off the image
  // Only the top edge (y 3) and bottom edge (y 7) fall on the image; the left and right edges lie
  // beyond it, so (39,5) stays white.
  s.DC().Rectangle(-5, 3, INT_MAX, 8);
  EXPECT_EQ(s.Pixel(10, 3), RGB(0, 0, 0));
  EXPECT_EQ(s.Pixel(10, 7), RGB(0, 0, 0));
  EXPECT_EQ(s.Pixel(39, 5), kWhite);
  holder.SetPen(PS_SOLID, 1, kRed, R2_COPYPEN);
  s.DC().MoveTo(INT_MIN, 20);
  s.DC().LineTo(INT_MAX, 20);
  EXPECT_EQ(s.Pixel(20, 20), kRed);
  // No pixel is checked here: the call only has to return with a null brush over the full int
  // range.
  s.DC().FillRect(Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), nullptr);
}

// With R2_NOT set, FillRect and FrameRect still paint in the brush's own colour instead of
// inverting.
TEST(DeviceContext, FillAndFrameIgnoreTheRasterOperation) {
  Surface s;
  s.DC().SetROP2(R2_NOT);
  auto brush = CreateSolidBrush(kBlue);
  // FillRect(0,0,4,4) covers 0..3, so (4,4) stays white.
  s.DC().FillRect(Rect(0, 0, 4, 4), brush.get());
  EXPECT_EQ(s.Pixel(3, 3), kBlue);
  EXPECT_EQ(s.Pixel(4, 4), kWhite);
  // FrameRect draws a one-pixel border at 10 and 19 and leaves the middle untouched.
  s.DC().FrameRect(Rect(10, 10, 20, 20), brush.get());
  EXPECT_EQ(s.Pixel(10, 10), kBlue);
  EXPECT_EQ(s.Pixel(19, 19), kBlue);
  EXPECT_EQ(s.Pixel(15, 15), kWhite);
}

TEST(DeviceContext, EdgesUseTheSystemColours) {
  Surface s;
  TRect r = Rect(0, 0, 10, 10);
  // BF_ADJUST shrinks r by both rings, two pixels on each side: (0,0,10,10) becomes (2,2,8,8).
  // BF_MIDDLE fills what remains with the button face colour.
  ASSERT_TRUE(s.DC().DrawEdge(r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
  EXPECT_EQ(r, Rect(2, 2, 8, 8));
  EXPECT_EQ(s.Pixel(0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(s.Pixel(9, 9), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(s.Pixel(1, 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(s.Pixel(8, 8), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(s.Pixel(5, 5), GetSysColor(COLOR_BTNFACE));
  TRect diagonal = Rect(0, 0, 5, 5);
  // BF_DIAGONAL is reported as not drawn, and DrawFrameControl with type 1 likewise returns false.
  EXPECT_FALSE(s.DC().DrawEdge(diagonal, EDGE_RAISED, BF_DIAGONAL));
  EXPECT_TRUE(
      s.DC().DrawFrameControl(Rect(20, 0, 33, 13), DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
  EXPECT_EQ(s.Pixel(20, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_FALSE(s.DC().DrawFrameControl(Rect(0, 0, 5, 5), 1, 0));
}

// Each ring takes the colours of its kind: raised, sunken, both bits (drawn raised), mono, flat;
// a missing ring leaves its pixels alone.
TEST(DeviceContext, EdgeRingsTakeTheColoursOfTheirKind) {
  // A -1 marks a ring that is not drawn; the colour lambda maps it to white.
  const struct {
    unsigned edge, flags;
    int outer_top_left, outer_bottom_right, inner_top_left, inner_bottom_right;
  } cases[] = {
      {EDGE_RAISED, 0, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_SUNKEN, 0, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {BDR_RAISEDOUTER | BDR_SUNKENOUTER | BDR_RAISEDINNER | BDR_SUNKENINNER, 0, COLOR_3DLIGHT,
       COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_SUNKEN, BF_MONO, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOW, COLOR_WINDOW},
      {EDGE_RAISED, BF_FLAT, COLOR_BTNSHADOW, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE},
      {EDGE_RAISED, BF_MONO | BF_FLAT, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOW,
       COLOR_WINDOW},
      {BDR_SUNKENOUTER, 0, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, -1, -1},
      {BDR_RAISEDINNER, 0, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge << " flags " << c.flags);
    Surface s;
    TRect r = Rect(0, 0, 10, 10);
    ASSERT_TRUE(s.DC().DrawEdge(r, c.edge, BF_RECT | c.flags));
    // Without BF_ADJUST the rectangle comes back unchanged.
    EXPECT_EQ(r, Rect(0, 0, 10, 10));
    const auto colour = [](int index) { return index < 0 ? kWhite : GetSysColor(index); };
    EXPECT_EQ(s.Pixel(0, 0), colour(c.outer_top_left));
    EXPECT_EQ(s.Pixel(9, 9), colour(c.outer_bottom_right));
    EXPECT_EQ(s.Pixel(1, 1), colour(c.inner_top_left));
    EXPECT_EQ(s.Pixel(8, 8), colour(c.inner_bottom_right));
  }
}

TEST(Frames, RaisedFrameOfTwoLines) {
  Surface s;
  TCanvas canvas(s.DC());
  // The outer frame has highlight at left and top and shadow at right and bottom; the inner frame
  // only has the shadow side.
  Draw3DFrame(&canvas, Rect(0, 0, 12, 12), 2, 2);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  EXPECT_EQ(s.Pixel(0, 5), light);
  EXPECT_EQ(s.Pixel(5, 0), light);
  EXPECT_EQ(s.Pixel(11, 5), shadow);
  EXPECT_EQ(s.Pixel(5, 11), shadow);
  EXPECT_EQ(s.Pixel(1, 5), kWhite);  // the inner frame has no left or top edge
  EXPECT_EQ(s.Pixel(5, 1), kWhite);
  EXPECT_EQ(s.Pixel(10, 5), shadow);
  EXPECT_EQ(s.Pixel(5, 10), shadow);
  // A null canvas must be accepted. The calls with a zero argument leave (20,20) white.
  Draw3DFrame(nullptr, Rect(0, 0, 5, 5), 2, 1);
  Draw3DFrame(&canvas, Rect(20, 20, 30, 30), 0, 3);
  Draw3DFrame(&canvas, Rect(20, 20, 30, 30), 1, 0);
  EXPECT_EQ(s.Pixel(20, 20), kWhite);
}

TEST(Frames, SunkenMonoAndCaptionBox) {
  // The caption is drawn as text, which needs a QGuiApplication; one is made only if none exists
  // yet. argc and argv are static because Qt keeps referring to them for the application's
  // lifetime.
  if (qGuiApp == nullptr) {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the rest of the test run
  }
  Surface s;
  TCanvas canvas(s.DC());
  // The font height and colour are set before drawing and checked afterwards, so DrawCaptionBox
  // must put the canvas font back as it found it.
  canvas.Font.Height = 9;
  canvas.Font.Color = clRed;
  DrawCaptionBox("A", &canvas, Rect(0, 0, 30, 20), 3, 2);
  EXPECT_EQ(s.Pixel(0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(s.Pixel(1, 1), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(s.Pixel(3, 3), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(canvas.Font.Height, 9);
  EXPECT_EQ(canvas.Font.Color, clRed);
  // The canvas font is red, yet the search looks for black pixels inside the box, so the caption
  // is drawn black.
  bool dark_text = false;
  for (int y = 2; y < 18; ++y) {
    for (int x = 2; x < 28; ++x) dark_text = dark_text || s.Pixel(x, y) == RGB(0, 0, 0);
  }
  EXPECT_TRUE(dark_text);
  // A box off the image and a null canvas must both return without failing.
  DrawCaptionBox("B", &canvas, Rect(40, 40, 42, 42), 1, 1);  // off the image, empty inside
  DrawCaptionBox("C", nullptr, Rect(0, 0, 30, 20), 1, 1);
}

TEST(Frames, CaptionFontHeightAndCanvasSetters) {
  // Pairs of inner size and font height; the results seen never fall below 5 or rise above 15.
  const std::vector<std::pair<int, int>> cases = {{16, 12}, {30, 15}, {8, 5}, {0, 5}, {19, 15}};
  for (const auto& [inner, height] : cases) EXPECT_EQ(CaptionBoxFontHeight(inner), height);
  Surface s;
  TCanvas canvas(s.DC());
  // SetCanvasPen with pmNotXor must set R2_NOTXORPEN on the canvas's device context.
  SetCanvasPen(canvas, clBlue, TPenStyle::psDot, 1, TPenMode::pmNotXor);
  SetCanvasBrush(canvas, clBtnFace, TBrushStyle::bsClear);
  EXPECT_EQ(canvas.Pen.Color, clBlue);
  EXPECT_EQ(canvas.Pen.Mode, TPenMode::pmNotXor);
  EXPECT_EQ(canvas.Brush.Style, TBrushStyle::bsClear);
  EXPECT_EQ(canvas.Handle().GetROP2(), R2_NOTXORPEN);
  // A system colour such as clBtnFace is resolved through GetSysColor, while a plain colour maps
  // to its own RGB value.
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clRed), kRed);
}

}  // namespace
}  // namespace pelora
