#include "toolkit/qt/draw_menu_item.h"

#include <gtest/gtest.h>

#include "../support/qt_app.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "platform/gdi/sys_colors.h"

namespace pelora {
namespace {

using testing::EnsureApplication;

QColor Sys(int index) {
  const COLORREF c = GetSysColor(index);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A menu-bar strip of 60 × 20 in the menu colour, the item drawn at (5, 0)-(55, 20).
class MenuStrip {
 public:
  MenuStrip() : image_(60, 20, QImage::Format_RGB32) {
    EnsureApplication();
    font_.setPixelSize(13);
  }
  // Draws twice: the first draw only captures the font.
  bool Draw(KWDrawMenuItem& drawer, TMenuItemDrawState state, bool first = false) {
    image_.fill(Sys(COLOR_MENU));
    QPainter painter(&image_);
    painter.setFont(font_);
    const bool drew = drawer.DrawItem(painter, QRect(5, 0, 50, 20), "&Drive", state);
    if (!first || drew) return drew;
    image_.fill(Sys(COLOR_MENU));
    return drawer.DrawItem(painter, QRect(5, 0, 50, 20), "&Drive", state);
  }
  QColor At(int x, int y) const { return image_.pixelColor(x, y); }
  bool AnyPixel(const QRect& r, const QColor& c) const {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        if (At(x, y) == c) return true;
      }
    }
    return false;
  }
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
  QFont font_;
};

// The caption box of the main window's items: left inset a quarter of the check mark (3),
// right inset a quarter of the font size.
TEST(KWDrawMenuItem, FirstDrawCapturesTheFontAndDrawsNothing) {
  MenuStrip strip;
  KWDrawMenuItem drawer(kMainWinMenuStyle, std::nullopt);
  int remeasured = 0;
  drawer.OnRemeasure = [&] { ++remeasured; };
  const QSize before = drawer.MeasureItem("&Drive");
  EXPECT_FALSE(drawer.FontCaptured());
  EXPECT_FALSE(strip.Draw(drawer, {}, false));
  EXPECT_EQ(remeasured, 1);
  EXPECT_TRUE(drawer.FontCaptured());
  EXPECT_LT(drawer.MenuFontHeight(), 0);
  EXPECT_FALSE(strip.AnyPixel(QRect(0, 0, 60, 20), Sys(COLOR_WINDOW)));
  EXPECT_FALSE(strip.AnyPixel(QRect(0, 0, 60, 20), Sys(COLOR_WINDOWTEXT)));
  // Measured again with the captured 13-pixel font: larger than with the 8-pixel start font.
  const QSize after = drawer.MeasureItem("&Drive");
  EXPECT_GT(after.width(), before.width());
  QFont font;
  font.setPixelSize(13);
  EXPECT_EQ(after, QSize(QFontMetrics(font).horizontalAdvance("&Drive") + 2,
                         QFontMetrics(font).height() + 2));
  EXPECT_GT(after.width(), QFontMetrics(font).horizontalAdvance("Drive") + 2)
      << "the ampersand is measured too";
  EXPECT_TRUE(strip.Draw(drawer, {}));
  EXPECT_EQ(remeasured, 1);
}

TEST(KWDrawMenuItem, FourStatesOfABarItem) {
  const QColor face = Sys(COLOR_WINDOW);
  const QColor text = Sys(COLOR_WINDOWTEXT);
  const QColor grey = Sys(COLOR_GRAYTEXT);
  const QColor menu = Sys(COLOR_MENU);
  ASSERT_NE(face, menu);
  ASSERT_NE(Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
  // Item (5, 0)-(55, 20); caption box (8, 0)-(52, 20) for a 13-pixel font. The box covers the
  // item from top to bottom, so the item's own edge shows left and right of it.
  struct Case {
    const char* name;
    TMenuItemDrawState state;
    QColor top_left, bottom_right;  // the item's own edge
    QColor box_frame, box_face;
  };
  const Case cases[] = {
      {"normal", {true, false, false}, menu, menu, text, face},
      {"under the pointer",
       {true, false, true},
       Sys(COLOR_BTNHIGHLIGHT),
       Sys(COLOR_BTNSHADOW),
       text,
       face},
      {"open", {true, true, false}, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT), text, face},
      {"open wins over the pointer",
       {true, true, true},
       Sys(COLOR_BTNSHADOW),
       Sys(COLOR_BTNHIGHLIGHT),
       text,
       face},
      {"disabled", {false, false, false}, menu, menu, grey, menu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuStrip strip;
    KWDrawMenuItem drawer(kMainWinMenuStyle, std::nullopt);
    ASSERT_TRUE(strip.Draw(drawer, c.state, true));
    EXPECT_EQ(strip.At(5, 10), c.top_left);
    EXPECT_EQ(strip.At(6, 0), c.top_left);
    EXPECT_EQ(strip.At(54, 10), c.bottom_right);
    EXPECT_EQ(strip.At(53, 19), c.bottom_right);
    EXPECT_EQ(strip.At(8, 10), c.box_frame) << "left side of the caption box";
    EXPECT_EQ(strip.At(51, 10), c.box_frame) << "right side of the caption box";
    EXPECT_EQ(strip.At(9, 2), c.box_face);
    EXPECT_EQ(strip.At(7, 10), menu) << "left of the caption box";
    EXPECT_EQ(strip.At(52, 10), menu) << "right of the caption box";
    // The caption is drawn in the frame's colour inside the box.
    EXPECT_TRUE(strip.AnyPixel(QRect(10, 3, 40, 14), c.box_frame));
    if (!c.state.enabled) {
      EXPECT_FALSE(strip.AnyPixel(QRect(0, 0, 60, 20), face)) << "no white face";
      EXPECT_FALSE(strip.AnyPixel(QRect(0, 0, 60, 20), text));
    }
  }
}

TEST(KWDrawMenuItem, FrameKindsColoursAndMeasuredWidth) {
  MenuStrip strip;
  // No frame kind: no box at all; the measured size has no frame pixels.
  KWDrawMenuItem plain(0x400, std::nullopt);
  ASSERT_TRUE(strip.Draw(plain, {}, true));
  EXPECT_FALSE(strip.AnyPixel(QRect(6, 1, 48, 18), Sys(COLOR_WINDOW)));
  KWDrawMenuItem unframed(0x400, std::nullopt);
  KWDrawMenuItem framed(0x440, std::nullopt);
  EXPECT_EQ(framed.MeasureItem("x"), unframed.MeasureItem("x") + QSize(2, 2));
  // Two frame kinds at once draw none; black on white applies when the first colour bits are
  // clear; bit 21 takes the tag as the caption width.
  KWDrawMenuItem both(0x60 | 0x1000, std::nullopt);
  ASSERT_TRUE(strip.Draw(both, {}, true));
  EXPECT_EQ(strip.At(9, 2), QColor(255, 255, 255));
  EXPECT_EQ(strip.At(8, 10), QColor(255, 255, 255));
  KWDrawMenuItem tagged(0x40 | (1u << 21), std::nullopt);
  EXPECT_EQ(tagged.MeasureItem("anything", 37).width(), 39);
}

}  // namespace
}  // namespace pelora
