/*
 * Tests KWCheckBoxSB, the check box drawn on speed buttons. It builds 4-bit ticked and empty
 * glyphs with an eleven-colour palette and keeps the checked state of the speed buttons added to
 * it. Glyph pixels are compared against the tick shape from TickPixels15x10 and against palette
 * colours. Drawn paints DrawCheckBox onto a white QImage through TDeviceContext and TCanvas so the
 * pixels can be read back. The last test covers TSpeedButton's latching by group index.
 */
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdi/sys_colors.h"
#include "toolkit/qt/check_box_sb.h"
#include "toolkit/qt/speed_button.h"

namespace pelora {
namespace {

// Turns a COLORREF into a TRGBQuad so system colours can be compared with glyph palette entries.
TRGBQuad Quad(COLORREF c) {
  return RGBQuad(GetRValue(c), GetGValue(c), GetBValue(c));
}

const TRGBQuad kBlack = RGBQuad(0, 0, 0);
// Lime is the colour expected in the bottom-left pixel of both glyphs.
const TRGBQuad kLime = RGBQuad(0, 255, 0);
const TRGBQuad kFace = RGBQuad(240, 240, 240);

// The tick of a 15 x 10 box: two vertical strokes and three diagonals, end points left out.
std::set<std::pair<int, int>> TickPixels15x10() {
  std::set<std::pair<int, int>> pixels;
  // Example: x 4 and 5 each cover y 8 down to 4. The diagonals start at (4,8), (5,8) and (6,8) and
  // move one right and one up per step, ending at (8,4), (9,4) and (10,4).
  for (int x : {4, 5}) {
    for (int y = 8; y > 3; --y) pixels.insert({x, y});
  }
  for (int start : {4, 5, 6}) {
    for (int step = 0; step < 5; ++step) pixels.insert({start + step, 8 - step});
  }
  return pixels;
}

TEST(KWCheckBoxSB, TickedGlyphHasTheTickOfA15x10Box) {
  const KWCheckBoxSB set(15, 10);
  const TBitmap& glyph = set.Glyph(true);
  ASSERT_EQ(glyph.Width(), 15);
  ASSERT_EQ(glyph.Height(), 10);
  EXPECT_EQ(glyph.PixelFormat(), TPixelFormat::pf4bit);
  const auto tick = TickPixels15x10();
  // Every pixel is checked both ways: black exactly on the tick set and nowhere else.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 15; ++x) {
      const bool in_tick = tick.count({x, y}) != 0;
      EXPECT_EQ(glyph.PixelColor(x, y) == kBlack, in_tick) << x << "," << y;
    }
  }
  EXPECT_EQ(glyph.PixelColor(0, 9), kLime);
  EXPECT_EQ(glyph.PixelColor(7, 3), kFace);
}

TEST(KWCheckBoxSB, GlyphsCarryTheElevenColourPalette) {
  const KWCheckBoxSB set(15, 10);
  // The order counts, since the palettes are compared as whole vectors. System colours are
  // resolved through ColorToRGB while the test runs.
  const std::vector<TRGBQuad> expected = {kBlack,
                                          Quad(ColorToRGB(cl3DDkShadow)),
                                          Quad(ColorToRGB(clBtnShadow)),
                                          Quad(ColorToRGB(clWindow)),
                                          kLime,
                                          Quad(ColorToRGB(clBtnFace)),
                                          Quad(ColorToRGB(clMenu)),
                                          Quad(ColorToRGB(clBtnHighlight)),
                                          Quad(ColorToRGB(cl3DLight)),
                                          kFace,
                                          RGBQuad(255, 255, 255)};
  EXPECT_EQ(set.Glyph(false).Palette(), expected);
  EXPECT_EQ(set.Glyph(true).Palette(), expected);
}

TEST(KWCheckBoxSB, EmptyGlyphHasAFaceWithoutTick) {
  const KWCheckBoxSB set(15, 10);
  const TBitmap& glyph = set.Glyph(false);
  // Everything at least two pixels in from each edge holds only the face colour, so no tick
  // appears.
  for (int y = 2; y < 8; ++y) {
    for (int x = 2; x < 13; ++x) EXPECT_EQ(glyph.PixelColor(x, y), kFace) << x << "," << y;
  }
  EXPECT_EQ(glyph.PixelColor(0, 9), kLime);
}

TEST(KWCheckBoxSB, TinySizesBecomeFiveWithAOneLineFrame) {
  // Sizes under 5 are raised to 5 x 5, and the frame then has one line instead of two.
  const KWCheckBoxSB set(3, 3);
  const TBitmap& glyph = set.Glyph(false);
  ASSERT_EQ(glyph.Width(), 5);
  ASSERT_EQ(glyph.Height(), 5);
  EXPECT_EQ(glyph.PixelColor(1, 0), Quad(ColorToRGB(clBtnShadow)));  // the one frame line
  EXPECT_EQ(glyph.PixelColor(1, 1), kFace);                          // no second line inside
}

TEST(KWCheckBoxSB, RegistersOnlySpeedButtonsAndTogglesTheirGlyphs) {
  QWidget form;
  TSpeedButton a(&form);
  TSpeedButton b(&form);
  TSpeedButton stranger(&form);
  QLabel label(&form);
  // The group index is set first to show that Add resets it to 0 and leaves the button not
  // checkable.
  a.SetGroupIndex(3);
  KWCheckBoxSB set(15, 10);
  set.Add(&a, true);
  set.Add(&b, false);
  // A label is not a speed button, so it is ignored and not counted.
  set.Add(&label, true);
  ASSERT_EQ(set.Count(), 2);
  EXPECT_EQ(a.GroupIndex(), 0);
  EXPECT_FALSE(a.isCheckable());
  EXPECT_TRUE(set.IsChecked(&a));
  EXPECT_FALSE(set.IsChecked(&b));
  EXPECT_FALSE(set.IsChecked(&label));
  EXPECT_EQ(a.Glyph().PixelColor(4, 8), kBlack);
  // Each added button takes the glyph that matches the state it was added with.
  EXPECT_EQ(b.Glyph().PixelColor(4, 8), set.Glyph(false).PixelColor(4, 8));

  set.Toggle(&a);
  EXPECT_FALSE(set.IsChecked(&a));
  EXPECT_NE(a.Glyph().PixelColor(4, 8), kBlack);
  // Toggling or checking a widget that was never added changes nothing and adds nothing.
  set.Toggle(&stranger);
  EXPECT_FALSE(set.IsChecked(&stranger));
  EXPECT_EQ(set.Count(), 2);
  set.SetChecked(&label, true);
  EXPECT_FALSE(set.IsChecked(&label));
}

TEST(KWCheckBoxSB, ButtonAtFollowsPointerOrder) {
  QWidget form;
  std::vector<TSpeedButton*> buttons;
  KWCheckBoxSB set(15, 10);
  for (int i = 0; i < 4; ++i) {
    buttons.push_back(new TSpeedButton(&form));
    set.Add(buttons.back(), false);
  }
  // ButtonAt indexes the buttons in pointer order, not in the order they were added. Indexes
  // outside 0 to 3 give null.
  std::sort(buttons.begin(), buttons.end());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(set.ButtonAt(i), buttons[static_cast<size_t>(i)]);
  EXPECT_EQ(set.ButtonAt(-1), nullptr);
  EXPECT_EQ(set.ButtonAt(4), nullptr);
}

// Reads an image pixel back as a COLORREF so it can be compared with RGB values.
COLORREF Pixel(const QImage& image, int x, int y) {
  const QRgb c = image.pixel(x, y);
  return RGB(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
             static_cast<uint8_t>(qBlue(c)));
}

QImage Drawn(const TRect& r, int kind, TColor tick) {
  QImage image(20, 12, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  TDeviceContext dc(painter);
  {
    TCanvas canvas(dc);
    DrawCheckBox(canvas, r, kind, tick);
  }
  painter.end();
  return image;
}

TEST(DrawCheckBox, ATinyRectangleGetsOnlyItsCentrePixel) {
  struct Case {
    int kind;
    COLORREF centre;
  };
  // A rectangle too narrow for a box gets only its centre pixel (2,5): the tick colour when
  // ticked, 192 grey otherwise. The pixel above it stays white.
  for (const Case c :
       {Case{kCheckBoxTicked, RGB(255, 0, 0)}, Case{kCheckBoxEmpty, RGB(192, 192, 192)},
        Case{kCheckBoxGreyTicked, RGB(192, 192, 192)}}) {
    const QImage image = Drawn(Rect(2, 2, 3, 9), c.kind, clRed);
    EXPECT_EQ(Pixel(image, 2, 5), c.centre) << c.kind;
    EXPECT_EQ(Pixel(image, 2, 4), RGB(255, 255, 255)) << c.kind;
  }
}

TEST(DrawCheckBox, GreyTickIsDrawnInMidGrey) {
  // The grey tick uses 128 grey whatever tick colour is asked for.
  const QImage image = Drawn(Rect(0, 0, 15, 10), kCheckBoxGreyTicked, clRed);
  for (const auto& [x, y] : TickPixels15x10()) {
    EXPECT_EQ(Pixel(image, x, y), RGB(128, 128, 128)) << x << "," << y;
  }
}

TEST(DrawCheckBox, EmptyBoxLeavesThePenInTheNoOpMode) {
  QImage image(15, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  TDeviceContext dc(painter);
  TCanvas canvas(dc);
  DrawCheckBox(canvas, Rect(0, 0, 15, 10), kCheckBoxEmpty, clRed);
  // After an empty box the pen is left in pmNop mode, and its colour is still the one requested.
  EXPECT_EQ(canvas.Pen.Mode, TPenMode::pmNop);
  EXPECT_EQ(canvas.Pen.Color, clRed);
}

TEST(TSpeedButton, LatchesOnlyWithAGroupIndex) {
  QWidget form;
  TSpeedButton a(&form);
  TSpeedButton b(&form);
  // Speed buttons never take focus.
  EXPECT_EQ(a.focusPolicy(), Qt::NoFocus);
  // Without a group index a click does not latch. Buttons that share a group index latch, and a
  // click on one releases the other.
  a.click();
  EXPECT_FALSE(a.Down());
  a.SetGroupIndex(1);
  b.SetGroupIndex(1);
  a.click();
  EXPECT_TRUE(a.Down());
  b.click();
  EXPECT_TRUE(b.Down());
  EXPECT_FALSE(a.Down());
}

}  // namespace
}  // namespace pelora
