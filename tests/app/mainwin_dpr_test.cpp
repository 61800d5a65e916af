// On a screen with two device pixels to a pixel (the test program runs at scale factor 2): at
// natural size one picture pixel is one device pixel in both views and in the glass, a fitted
// picture fills the box in device pixels, and the mouse tools find the picture pixel under
// the pointer to the device pixel.

#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>
#include <QToolButton>
#include <cmath>

#include "../imaging/pictures.h"
#include "mainwin_test_util.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

using testing::Gradient;
using testing::ShownMainWin;
using testing::ShowPicture;
using testing::Source;

QRgb Rgb(TRGBQuad q) {
  return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// The view as the screen shows it, one pixel of the image to each device pixel.
QImage Grab(QWidget* view) {
  const QPixmap pixmap = view->grab();
  EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
  return pixmap.toImage();
}

// A grab of `view` that holds `picture` pixel for pixel from its top-left corner.
void ExpectOneToOne(QWidget* view, const QImage& picture) {
  const QImage shown = Grab(view);
  ASSERT_GE(shown.width(), picture.width());
  ASSERT_GE(shown.height(), picture.height());
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      ASSERT_EQ(shown.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
    }
  }
}

class DevicePixels : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = ShownMainWin();
    ASSERT_EQ(window_->devicePixelRatioF(), 2.0) << "the test program runs at scale factor 2";
  }
  std::unique_ptr<TMainWin> window_;
};

TEST_F(DevicePixels, AtNaturalSizeBothViewsShowOnePicturePixelPerDevicePixel) {
  TMainWin& w = *window_;
  ShowPicture(w, Gradient(61, 37), true);
  ASSERT_FALSE(Access(w).IsPictureEmpty(Child<TImage>(w, "Image2")));
  EXPECT_EQ(Child<TImage>(w, "Image0")->size(), QSize(31, 19))
      << "half the picture's size, rounded up";
  ExpectOneToOne(Child<TImage>(w, "Image0"), Child<TImage>(w, "Image0")->PixelImage());
  EXPECT_EQ(Child<TImage>(w, "Image2")->size(), QSize(31, 19));
  ExpectOneToOne(Child<TImage>(w, "Image2"), Child<TImage>(w, "Image2")->PixelImage());
  EXPECT_EQ(Grab(Child<TImage>(w, "Image0")).pixel(60, 36), Rgb(Source(w).PixelColor(60, 36)));
}

TEST_F(DevicePixels, TheGlassMagnifiesInDevicePixels) {
  TMainWin& w = *window_;
  ShowPicture(w, Gradient(200, 150));
  Child<TPaintBox>(w, "MagGlassPB")->Tag = 2;
  Child<QToolButton>(w, "MagGlassSB")->click();
  const QPoint at(40, 30);  // picture pixel (80, 60)
  QCursor::setPos(Child<TImage>(w, "Image0")->mapToGlobal(at));
  Access(w).FollowWithGlass(Child<TImage>(w, "Image0"), at);
  QApplication::processEvents();
  ASSERT_TRUE(Child<TPaintBox>(w, "MagGlassPB")->isVisible());
  const QImage glass = Grab(Child<TPaintBox>(w, "MagGlassPB"));
  ASSERT_EQ(glass.size(), Child<TPaintBox>(w, "MagGlassPB")->size() * 2);
  // ×2: each picture pixel covers 2 × 2 device pixels, the one under the pointer in the middle.
  const int centre = glass.width() / 2;
  const TBitmap& picture = Source(w);
  for (int dx = -4; dx < 4; ++dx) {
    for (int dy = -4; dy < 4; ++dy) {
      const int px = 80 + static_cast<int>(std::floor(dx / 2.0));
      const int py = 60 + static_cast<int>(std::floor(dy / 2.0));
      EXPECT_EQ(glass.pixel(centre + dx, centre + dy), Rgb(picture.PixelColor(px, py)))
          << dx << "," << dy;
    }
  }
}

TEST_F(DevicePixels, FitFillsTheBoxInDevicePixels) {
  TMainWin& w = *window_;
  // Only the last column is red, so the grab tells where the picture ends.
  TBitmap picture = testing::Uniform(300, 100, 255);
  for (int y = 0; y < 100; ++y) picture.SetPixelColor(299, y, RGBQuad(255, 0, 0));
  ShowPicture(w, std::move(picture));
  testing::RunMenu(w, Item(w, "ViewFitImage"));
  ASSERT_TRUE(Child<TImage>(w, "Image0")->Stretch());
  const QSize box = Child<TScrollBox>(w, "ScrollBox1")->viewport()->size() * 2;
  const double a = 3.0;
  const QSize fitted = static_cast<double>(box.width()) / box.height() > a
                           ? QSize(static_cast<int>(std::trunc(a * box.height())), box.height())
                           : QSize(box.width(), static_cast<int>(std::trunc(box.width() / a)));
  EXPECT_EQ(Child<TImage>(w, "Image0")->ShownExtent(), fitted);
  EXPECT_EQ(Child<TImage>(w, "Image0")->size(),
            QSize((fitted.width() + 1) / 2, (fitted.height() + 1) / 2));
  const QImage shown = Grab(Child<TImage>(w, "Image0"));
  EXPECT_EQ(shown.pixel(fitted.width() - 1, fitted.height() - 1), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(fitted.width() - 4, fitted.height() - 1), qRgb(255, 255, 255));
}

// A press and release through the toolkit, at a position between two pixels.
void ClickAt(QWidget* control, QPointF pos) {
  const QPointF global = control->mapToGlobal(pos);
  QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(control, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(control, &release);
  QApplication::processEvents();
}

TEST_F(DevicePixels, TrimCornersAreThePicturePixelsUnderThePointer) {
  TMainWin& w = *window_;
  ShowPicture(w, Gradient(120, 100));
  testing::RunMenu(w, Item(w, "EditTrimM"));
  ASSERT_TRUE(Child<TPaintBox>(w, "TrimPB")->isVisible());
  ClickAt(Child<TPaintBox>(w, "TrimPB"), QPointF(10.5, 20.5));
  EXPECT_EQ(Access(w).TrimPoint1(), QPoint(21, 41));
  // The frame is drawn in device pixels: the first corner's pixel is inverted.
  Access(w).TrimMouseMove(QPointF(30, 40));
  EXPECT_EQ(Access(w).TrimPoint2(), QPoint(60, 80));
  const QImage frame = Grab(Child<TImage>(w, "Image0")->parentWidget());
  const QPoint corner = Child<TImage>(w, "Image0")->pos() * 2 + QPoint(21, 41);
  const QRgb under = Rgb(Source(w).PixelColor(21, 41));
  EXPECT_EQ(frame.pixel(corner) & 0xFFFFFF, ~under & 0xFFFFFF);
  EXPECT_EQ(frame.pixel(corner + QPoint(1, 1)) & 0xFFFFFF,
            Rgb(Source(w).PixelColor(22, 42)) & 0xFFFFFF);
  ClickAt(Child<TPaintBox>(w, "TrimPB"), QPointF(30, 40));
  EXPECT_EQ(Source(w).Width(), 40);
  EXPECT_EQ(Source(w).Height(), 40);
}

TEST_F(DevicePixels, WithFitTheMouseFindsThePicturePixelOfTheDevicePixel) {
  TMainWin& w = *window_;
  ShowPicture(w, Gradient(1000, 800));
  testing::RunMenu(w, Item(w, "ViewFitImage"));
  const QSize shown = Child<TImage>(w, "Image0")->ShownExtent();
  testing::RunMenu(w, Item(w, "EditTrimM"));
  const QPointF pos(17.5, 9.5);
  Access(w).TrimMouseMove(pos);
  EXPECT_EQ(Access(w).TrimPoint2(), QPoint(static_cast<int>(1000.0 / shown.width() * 35),
                                           static_cast<int>(800.0 / shown.height() * 19)));
}

}  // namespace
}  // namespace pelora
