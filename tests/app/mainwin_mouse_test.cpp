// The mouse tools on the views: press-and-hold panning, the magnifying glass, the trim layer,
// the eccentric fisheye's centre pick, the angle box and the order of the keys that steer them.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QScrollBar>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "../imaging/pictures.h"
#include "app/hint.h"
#include "imaging/affine.h"
#include "imaging/fisheye.h"
#include "mainwin_test_util.h"
#include "platform/fs/paths.h"

namespace pelora {
namespace {

using testing::Child;
using testing::Item;

using testing::Gradient;
using testing::Indexed;
using testing::SamePixels;
using testing::ShownMainWin;
using testing::ShowPicture;
using testing::Source;
using testing::Uniform;

// Presses a key where the keyboard is, as the user would.
void PressKey(TMainWin& w, Qt::Key key) {
  // Activating the window first makes focusWidget report this window's focus; when nothing has the
  // focus, the key goes to the window itself.
  QApplication::setActiveWindow(&w);
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus != nullptr ? focus : &w, key);
}

// The real cursor is moved, not just a synthetic event, because several checks below compare the
// glass against QCursor::pos(). processEvents lets the move be handled before the caller goes on.
void PointAt(QWidget* control, QPoint p) {
  QCursor::setPos(control->mapToGlobal(p));
  QApplication::processEvents();
}

// ---- the magnifying glass ----

TEST(MagnifyingGlass, RightClicksStepThroughFourStates) {
  // extent is the box size the glass is fitted to; small and big are the two glass sides expected
  // for it.
  struct Case {
    int extent;
    int small;
    int big;
  };
  // For 1000 the big side is 225 = 150 × 1.5. Both 300 and 100 expect 90 and 135, so the test
  // expects the same sides for both of these extents.
  for (const Case c : {Case{1000, 150, 225}, Case{300, 90, 135}, Case{100, 90, 135}}) {
    SCOPED_TRACE(c.extent);
    int tag = 2;  // the design state
    // Starting from tag 2, four right-clicks must come back to 2: 2 → 258 (big) → 4 (small) → 260
    // (big) → 2 (small). In these pairs the tags with 256 added (258, 260) always go with the big
    // side.
    const std::pair<int, int> expected[] = {{258, c.big}, {4, c.small}, {260, c.big}, {2, c.small}};
    for (const auto& step : expected) {
      // Each step feeds the returned tag back in, so one wrong step would put every later step
      // off.
      const auto next = TMainWin::NextGlassState(tag, c.extent);
      EXPECT_EQ(next, step);
      tag = next.first;
    }
  }
  EXPECT_EQ(TMainWin::GlassMagnification(0), 2);  // below 2 counts as 2
  // 260 = 256 + 4 and gives magnification 4, so the 256 part does not change the magnification
  // here.
  EXPECT_EQ(TMainWin::GlassMagnification(260), 4);
}

// Switches the glass on and moves the pointer over the upper view at `p`.
void GlassOver(TMainWin& w, QPoint p) {
  // The button is clicked only when it is off, because a click toggles it and a second GlassOver
  // would otherwise switch the glass off.
  if (!Child<QToolButton>(w, "MagGlassSB")->isChecked())
    Child<QToolButton>(w, "MagGlassSB")->click();
  PointAt(Child<TImage>(w, "Image0"), p);
  // FollowWithGlass gets the same point as the real cursor, so checks that compare the glass with
  // QCursor::pos() agree with where it was placed.
  Access(w).FollowWithGlass(Child<TImage>(w, "Image0"), p);
  QApplication::processEvents();
}

// No tag is set here, so the steps only match if the glass starts in tag 2, the state the first
// test starts from.
TEST(MagnifyingGlass, RightClicksInA1000By400BoxResizeTheGlass) {
  auto w = ShownMainWin();
  ShowPicture(*w, Gradient(200, 150));
  GlassOver(*w, {60, 50});
  ASSERT_TRUE(Child<TPaintBox>(*w, "MagGlassPB")->isVisible());
  // With the box resized to 1000 × 400, the expected sides 150 and 225 are those of the 1000 case
  // in the table above.
  Child<TScrollBox>(*w, "ScrollBox1")->resize(1000, 400);
  const std::pair<int, int> steps[] = {{258, 225}, {4, 150}, {260, 225}, {2, 150}};
  for (const auto& [tag, side] : steps) {
    // The right-click at (5, 5) falls inside the glass at any of its sizes.
    QTest::mouseClick(Child<TPaintBox>(*w, "MagGlassPB"), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(Child<TPaintBox>(*w, "MagGlassPB")->Tag, tag);
    EXPECT_EQ(Child<TPaintBox>(*w, "MagGlassPB")->size(), QSize(side, side));
  }
}

// The glass's pixels along its middle row.
std::vector<QRgb> GlassMiddleRow(TMainWin& w) {
  // grab() renders the glass as it paints, so the row holds the enlarged picture as the user would
  // see it.
  const QImage glass = Child<TPaintBox>(w, "MagGlassPB")->grab().toImage();
  std::vector<QRgb> row;
  for (int x = 0; x < glass.width(); ++x) row.push_back(glass.pixel(x, glass.height() / 2));
  return row;
}

TEST(MagnifyingGlass, ShowsTheAreaUnderThePointerEnlarged) {
  auto w = ShownMainWin();
  ShowPicture(*w, Gradient(200, 150));
  // The hint set on the view lets the check below show that the glass takes over the hint of the
  // view it covers.
  SetHint(Child<TImage>(*w, "Image0"), "picture|the upper view's information");
  struct Case {
    int tag;
    int columns;
  };
  // The glass is 90 wide, since its centre is at 45. Gradient's blue is the column number, as the
  // trim test shows, so magnification 2 shows 90 / 2 = 45 distinct columns; at 4 the test expects
  // 22 (90 / 4 = 22.5).
  for (const Case c : {Case{4, 22}, Case{2, 45}}) {
    SCOPED_TRACE(c.tag);
    // Setting Tag directly chooses the magnification without going through the right-click cycle.
    Child<TPaintBox>(*w, "MagGlassPB")->Tag = c.tag;
    GlassOver(*w, {100, 80});
    ASSERT_TRUE(Child<TPaintBox>(*w, "MagGlassPB")->isVisible());
    // The glass lives in the scroll box's content, so it scrolls with the picture.
    EXPECT_EQ(Child<TPaintBox>(*w, "MagGlassPB")->parentWidget(),
              Child<TScrollBox>(*w, "ScrollBox1")->Content());
    EXPECT_EQ(HintOf(Child<TPaintBox>(*w, "MagGlassPB")), HintOf(Child<TImage>(*w, "Image0")));
    // Centred on the pointer.
    EXPECT_EQ(Child<TPaintBox>(*w, "MagGlassPB")->pos() + QPoint(45, 45),
              Child<TScrollBox>(*w, "ScrollBox1")->Content()->mapFromGlobal(QCursor::pos()));
    const std::vector<QRgb> row = GlassMiddleRow(*w);
    const std::set<QRgb> columns(row.begin(), row.end());
    EXPECT_EQ(static_cast<int>(columns.size()), c.columns);
    // row[45] is the glass's centre. It must show the very picture pixel under the pointer, since
    // the picture is shown unscaled here.
    const TRGBQuad centre = Source(*w).PixelColor(100, 80);
    EXPECT_EQ(row[45], qRgb(centre.rgbRed, centre.rgbGreen, centre.rgbBlue));
  }
}

TEST(MagnifyingGlass, WithFitShowsPicturePixelsNotScreenPixels) {
  auto w = ShownMainWin();
  // Blue counts the columns, so neighbouring picture pixels differ by one.
  TBitmap picture(700, 500, TPixelFormat::pf24bit);
  // Blue is x kept in a byte, so it wraps from 255 back to 0 at x = 256; green is y / 2.
  for (int y = 0; y < 500; ++y) {
    for (int x = 0; x < 700; ++x) {
      picture.SetPixelColor(x, y, RGBQuad(0, static_cast<uint8_t>(y / 2), static_cast<uint8_t>(x)));
    }
  }
  ShowPicture(*w, std::move(picture));
  // Fit shrinks the 700-wide picture into the view, so one screen pixel covers more than one
  // picture column.
  testing::RunMenu(*w, Item(*w, "ViewFitImage"));
  ASSERT_TRUE(Child<TImage>(*w, "Image0")->Stretch());
  ASSERT_LT(Child<TImage>(*w, "Image0")->width(), 700);
  const QPoint at(Child<TImage>(*w, "Image0")->width() / 2,
                  Child<TImage>(*w, "Image0")->height() / 2);
  GlassOver(*w, at);
  // l is the picture column under the pointer. For example, a 350-wide view with at.x() = 175
  // gives 700 / 350 × 175 = 350.
  const int l = static_cast<int>(std::trunc(700.0 / Child<TImage>(*w, "Image0")->width() * at.x()));
  const std::vector<QRgb> row = GlassMiddleRow(*w);
  // & 255 repeats the byte wrap of the blue value; 350 would show as 94.
  EXPECT_EQ(qBlue(row[45]), l & 255);
  for (size_t x = 1; x < row.size(); ++x) {
    const int step = qBlue(row[x]) - qBlue(row[x - 1]);
    // Neighbouring glass columns may repeat a column (0), move to the next one (1) or cross the
    // wrap (-255). A glass that enlarged the shrunken screen image would skip columns and give
    // steps of 2 or more.
    EXPECT_TRUE(step == 0 || step == 1 || step == -255) << x;
  }
}

TEST(MagnifyingGlass, PassesMovesAndTrimClicksToWhatLiesUnder) {
  auto w = ShownMainWin();
  ShowPicture(*w, Gradient(200, 150));
  GlassOver(*w, {60, 50});
  PointAt(Child<TImage>(*w, "Image0"), {80, 70});
  // After the pointer moves, GlassMouseMove must bring the glass's centre back under it.
  Access(*w).GlassMouseMove();
  EXPECT_EQ(Child<TPaintBox>(*w, "MagGlassPB")->pos() + QPoint(45, 45),
            Child<TScrollBox>(*w, "ScrollBox1")->Content()->mapFromGlobal(QCursor::pos()));
  testing::RunMenu(*w, Item(*w, "EditTrimM"));
  QTest::mouseClick(Child<TPaintBox>(*w, "MagGlassPB"), Qt::LeftButton, {}, QPoint(45, 45));
  // A trim click on the glass's centre sets the corner at the picture point under it, (80, 70),
  // not at the point inside the glass.
  EXPECT_EQ(Access(*w).TrimPoint1(), QPoint(80, 70));
}

TEST(MagnifyingGlass, OffOrOutsideTheViewHidesIt) {
  auto w = ShownMainWin();
  ShowPicture(*w, Gradient(100, 100));
  GlassOver(*w, {50, 50});
  ASSERT_TRUE(Child<TPaintBox>(*w, "MagGlassPB")->isVisible());
  // 150 lies past the right edge of the 100-wide picture, so the glass hides.
  Access(*w).FollowWithGlass(Child<TImage>(*w, "Image0"), {150, 50});
  EXPECT_FALSE(Child<TPaintBox>(*w, "MagGlassPB")->isVisible());
  GlassOver(*w, {50, 50});
  // GlassOver left the glass on, so this click switches it off; the glass must then stay hidden
  // even over the picture.
  Child<QToolButton>(*w, "MagGlassSB")->click();
  Access(*w).FollowWithGlass(Child<TImage>(*w, "Image0"), {50, 50});
  EXPECT_FALSE(Child<TPaintBox>(*w, "MagGlassPB")->isVisible());
}

TEST(MagnifyingGlass, EscOverAViewSwitchesItOff) {
  auto w = ShownMainWin();
  ShowPicture(*w, Gradient(100, 100));
  GlassOver(*w, {50, 50});
  PressKey(*w, Qt::Key_Escape);
  EXPECT_FALSE(Child<QToolButton>(*w, "MagGlassSB")->isChecked());
  // Switching off moves the glass out of the scroll content and back to PanelViewBase.
  EXPECT_EQ(Child<TPaintBox>(*w, "MagGlassPB")->parentWidget(),
            Child<TAlignPanel>(*w, "PanelViewBase"));
}

// ---- trim ----

void StartTrim(TMainWin& w) {
  testing::RunMenu(w, Item(w, "EditTrimM"));
  ASSERT_TRUE(Child<TPaintBox>(w, "TrimPB")->isVisible());
  // The trim layer covers the view exactly, so a point on the layer is the same point on the view.
  ASSERT_EQ(Child<TPaintBox>(w, "TrimPB")->geometry(), Child<TImage>(w, "Image0")->geometry());
}

void ClickTrim(TMainWin& w, QPoint p) {
  QTest::mouseClick(Child<TPaintBox>(w, "TrimPB"), Qt::LeftButton, {}, p);
}

TEST(Trim, SecondCornerMustDifferInBothDirections) {
  auto w = ShownMainWin();
  ShowPicture(*w, Gradient(100, 100));
  StartTrim(*w);
  ClickTrim(*w, {10, 10});
  EXPECT_EQ(Access(*w).TrimPoint1(), QPoint(10, 10));
  // (10, 50) has the same x as the first corner, so it is refused: the layer stays and the picture
  // keeps its width.
  ClickTrim(*w, {10, 50});
  EXPECT_TRUE(Child<TPaintBox>(*w, "TrimPB")->isVisible());
  EXPECT_EQ(Source(*w).Width(), 100);
  ClickTrim(*w, {50, 50});
  EXPECT_FALSE(Child<TPaintBox>(*w, "TrimPB")->isVisible());
  // The corners are both included: 50 − 10 + 1 = 41.
  ASSERT_EQ(Source(*w).Width(), 41);
  EXPECT_EQ(Source(*w).Height(), 41);
  // Gradient's blue is x and its green is y, so the cut's top left pixel comes from x = 10 and its
  // bottom right from y = 50.
  EXPECT_EQ(Source(*w).PixelColor(0, 0).rgbBlue, 10);
  EXPECT_EQ(Source(*w).PixelColor(40, 40).rgbGreen, 50);
  EXPECT_EQ(Child<TImage>(*w, "Image0")->size(), QSize(41, 41));
}

TEST(Trim, PaletteCutsWidenToWholeBytes) {
  struct Case {
    TPixelFormat format;
    int width;
    int x1;
    int x2;
    int left;
    int cut_width;
  };
  // The expected cuts are on whole bytes. At 1 bit (8 pixels a byte) columns 3..10 become 0..15,
  // 16 wide; at 8 bits (1 pixel a byte) they stay 3..10, 8 wide. Rows 2..9 always give height 8.
  const Case cases[] = {{TPixelFormat::pf1bit, 20, 3, 10, 0, 16},
                        {TPixelFormat::pf4bit, 7, 3, 6, 2, 4},
                        {TPixelFormat::pf8bit, 20, 3, 10, 3, 8}};
  // One window serves every case; each case shows its own picture and starts a new trim.
  auto w = ShownMainWin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const TBitmap picture = Indexed(c.width, 12, c.format);
    ShowPicture(*w, picture);
    StartTrim(*w);
    ClickTrim(*w, {c.x1, 2});
    ClickTrim(*w, {c.x2, 9});
    const TBitmap& cut = Source(*w);
    ASSERT_EQ(cut.Width(), c.cut_width);
    EXPECT_EQ(cut.Height(), 8);
    EXPECT_EQ(cut.BitCount(), picture.BitCount());
    for (int y = 0; y < cut.Height(); ++y) {
      for (int x = 0; x < cut.Width(); ++x) {
        // Palette indices are compared instead of colours, so the cut must keep the original's
        // indices, shifted by left and by the top row 2.
        ASSERT_EQ(cut.PixelValue(x, y), picture.PixelValue(c.left + x, 2 + y)) << x << "," << y;
      }
    }
  }
}

TEST(Trim, KeysClearCornersSetACornerAndCancel) {
  auto w = ShownMainWin();
  ShowPicture(*w, Gradient(100, 100));
  StartTrim(*w);
  ClickTrim(*w, {10, 10});
  // Backspace clears both corners to (-1, -1) but keeps the trim going.
  PressKey(*w, Qt::Key_Backspace);
  EXPECT_EQ(Access(*w).TrimPoint1(), QPoint(-1, -1));
  EXPECT_EQ(Access(*w).TrimPoint2(), QPoint(-1, -1));
  EXPECT_TRUE(Child<TPaintBox>(*w, "TrimPB")->isVisible());
  PointAt(Child<TPaintBox>(*w, "TrimPB"), {20, 30});
  // Return sets a corner at the pointer, just as a click there would.
  PressKey(*w, Qt::Key_Return);
  EXPECT_EQ(Access(*w).TrimPoint1(), QPoint(20, 30));
  PressKey(*w, Qt::Key_Escape);
  // Esc ends the trim and leaves the picture uncut.
  EXPECT_FALSE(Child<TPaintBox>(*w, "TrimPB")->isVisible());
  EXPECT_EQ(Source(*w).Width(), 100);
}

TEST(Trim, FrameInvertsThePixelsItCovers) {
  auto w = ShownMainWin();
  ShowPicture(*w, Uniform(100, 100, 100));
  StartTrim(*w);
  // The corners are set directly rather than clicked, since a second click would cut the picture.
  // They are given bottom-right first, so the frame must cope with either order.
  Access(*w).TrimPoint1() = QPoint(30, 20);
  Access(*w).TrimPoint2() = QPoint(10, 10);
  const QImage view = Child<TScrollBox>(*w, "ScrollBox1")->viewport()->grab().toImage();
  // Inverting the uniform 100 gives 255 − 100 = 155.
  const QRgb inverted = qRgb(155, 155, 155);
  const QRgb plain = qRgb(100, 100, 100);
  // These are the four corners and the middle of each edge of the frame from (10, 10) to (30, 20).
  for (const QPoint p : {QPoint(10, 10), QPoint(30, 10), QPoint(10, 20), QPoint(30, 20),
                         QPoint(20, 10), QPoint(10, 15), QPoint(30, 15), QPoint(20, 20)}) {
    EXPECT_EQ(view.pixel(p), inverted) << p.x() << "," << p.y();
  }
  // The inside point and one pixel past each of three edges must stay as they were.
  for (const QPoint p : {QPoint(20, 15), QPoint(31, 20), QPoint(30, 21), QPoint(9, 10)}) {
    EXPECT_EQ(view.pixel(p), plain) << p.x() << "," << p.y();
  }
}

// ---- press and hold ----

TEST(PressAndHold, AShortClickNeverDrags) {
  auto w = ShownMainWin();
  ShowPicture(*w, Gradient(600, 600));
  StartTrim(*w);
  ClickTrim(*w, {100, 100});
  // Even 450 ms after a click no drag starts, because the button is already released; the click
  // sets a corner instead.
  QTest::qWait(450);
  EXPECT_FALSE(w->Dragging());
  EXPECT_EQ(Access(*w).TrimPoint1(), QPoint(100, 100));
}

TEST(PressAndHold, AHeldPressPansBothViewsAndIsNoClick) {
  auto w = ShownMainWin();
  ShowPicture(*w, Gradient(600, 600), true);
  StartTrim(*w);
  // The item is on before the drag; a drag must switch it off.
  Item(*w, "ViewCentaxScrollM")->setChecked(true);
  // Both the real cursor and the press event get the point, so the drag starts from where the
  // pointer really is.
  PointAt(Child<TPaintBox>(*w, "TrimPB"), {100, 100});
  QTest::mousePress(Child<TPaintBox>(*w, "TrimPB"), Qt::LeftButton, {}, QPoint(100, 100));
  // Waiting 500 ms with the button down turns the press into a drag.
  QTest::qWait(500);
  ASSERT_TRUE(w->Dragging());
  PointAt(Child<TPaintBox>(*w, "TrimPB"), {70, 80});
  QTest::mouseMove(Child<TPaintBox>(*w, "TrimPB"), QPoint(70, 80));
  QTest::mouseRelease(Child<TPaintBox>(*w, "TrimPB"), Qt::LeftButton, {}, QPoint(70, 80));
  EXPECT_FALSE(w->Dragging());
  // The pointer moved 30 left and 20 up, so the view scrolls by 30 and 20.
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox1")->horizontalScrollBar()->value(), 30);
  EXPECT_EQ(Child<TScrollBox>(*w, "ScrollBox1")->verticalScrollBar()->value(), 20);
  EXPECT_FALSE(Item(*w, "ViewCentaxScrollM")->isChecked());
  // The lower view (ScrollBox2) pans along with the upper one.
  EXPECT_GT(Child<TScrollBox>(*w, "ScrollBox2")->verticalScrollBar()->value(), 0);
  EXPECT_EQ(Access(*w).TrimPoint1(), QPoint(-1, -1));  // the release after a drag sets no corner
}

// The glass scrolls with the picture, so a drag started on it stays on it and pans the view
// by the whole length of the drag; it neither widens the scrolled range nor is cut off where a
// small picture ends.
TEST(PressAndHold, WithTheGlassOnADragPansByItsLength) {
  auto w = ShownMainWin();
  ShowPicture(*w, Gradient(600, 600));
  // Far enough into the box that the pointer stays inside it all the drag.
  const QSize box = Child<TScrollBox>(*w, "ScrollBox1")->viewport()->size();
  // With the pointer at 3/4 of the box, the 80 × 60 drag stays inside: 3/4 × 120 − 80 = 10 and 3/4
  // × 100 − 60 = 15.
  ASSERT_GE(box.width(), 120);
  ASSERT_GE(box.height(), 100);
  GlassOver(*w, {box.width() * 3 / 4, box.height() * 3 / 4});
  ASSERT_TRUE(Child<TPaintBox>(*w, "MagGlassPB")->isVisible());
  const QScrollBar* horizontal = Child<TScrollBox>(*w, "ScrollBox1")->horizontalScrollBar();
  const QScrollBar* vertical = Child<TScrollBox>(*w, "ScrollBox1")->verticalScrollBar();
  // The scroll range is kept so the check below can show that the drag did not widen it.
  const int range_x = horizontal->maximum();
  const QPoint start = QCursor::pos();
  QTest::mousePress(Child<TPaintBox>(*w, "MagGlassPB"), Qt::LeftButton, {}, QPoint(45, 45));
  QTest::qWait(500);
  ASSERT_TRUE(w->Dragging());
  // Four steps of 20 × 15 pixels: more than the glass's half, so the pointer would leave a
  // glass that stayed where it was.
  for (int step = 1; step <= 4; ++step) {
    // The four steps add up to 80 × 60, the scroll values expected after the release.
    const QPoint at = start - step * QPoint(20, 15);
    QCursor::setPos(at);
    QTest::mouseMove(Child<TPaintBox>(*w, "MagGlassPB"),
                     Child<TPaintBox>(*w, "MagGlassPB")->mapFromGlobal(at));
  }
  QTest::mouseRelease(Child<TPaintBox>(*w, "MagGlassPB"), Qt::LeftButton, {},
                      Child<TPaintBox>(*w, "MagGlassPB")->mapFromGlobal(QCursor::pos()));
  EXPECT_FALSE(w->Dragging());
  EXPECT_EQ(horizontal->value(), 80);
  EXPECT_EQ(vertical->value(), 60);
  EXPECT_EQ(horizontal->maximum(), range_x);
  EXPECT_EQ(Child<TPaintBox>(*w, "MagGlassPB")->parentWidget(),
            Child<TScrollBox>(*w, "ScrollBox1")->Content());

  // A 30 × 30 picture needs no scrolling, yet a glass near its corner overhangs it. The content
  // must grow to hold the glass while the scroll range stays 0.
  ShowPicture(*w, Gradient(30, 30));
  GlassOver(*w, {25, 25});
  EXPECT_EQ(horizontal->maximum(), 0);
  EXPECT_EQ(vertical->maximum(), 0);
  const QRect glass = Child<TPaintBox>(*w, "MagGlassPB")->geometry();
  EXPECT_GE(Child<TScrollBox>(*w, "ScrollBox1")->Content()->width(), glass.x() + glass.width());
  EXPECT_GE(Child<TScrollBox>(*w, "ScrollBox1")->Content()->height(), glass.y() + glass.height());
}

TEST(PressAndHold, DragOverAnotherControlIsRefused) {
  auto w = ShownMainWin();
  // Dragging is accepted only from Image0 onto itself. Image2 onto Image0 is refused, and so is
  // the file list onto itself.
  EXPECT_FALSE(
      Access(*w).DragOverEvent(Child<TImage>(*w, "Image2"), Child<TImage>(*w, "Image0"), {}));
  EXPECT_FALSE(Access(*w).DragOverEvent(Child<TFileListBox>(*w, "FileListBox1"),
                                        Child<TFileListBox>(*w, "FileListBox1"), {}));
  EXPECT_TRUE(
      Access(*w).DragOverEvent(Child<TImage>(*w, "Image0"), Child<TImage>(*w, "Image0"), {}));
}

// ---- eccentric fisheye ----

TEST(FisheyePick, EscEndsItAndAClickAppliesIt) {
  auto w = ShownMainWin();
  const TBitmap picture = Gradient(120, 90);
  ShowPicture(*w, picture);
  testing::RunMenu(*w, Item(*w, "EditFisheyeEM"));
  // The pointing hand shows that the fisheye is waiting for its centre to be picked.
  EXPECT_EQ(Child<TImage>(*w, "Image0")->cursor().shape(), Qt::PointingHandCursor);
  PressKey(*w, Qt::Key_Escape);
  EXPECT_NE(Child<TImage>(*w, "Image0")->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(Child<TImage>(*w, "Image0"), Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_TRUE(SamePixels(Source(*w), picture));  // no pick, no change

  testing::RunMenu(*w, Item(*w, "EditFisheyeEM"));
  QTest::mouseClick(Child<TImage>(*w, "Image0"), Qt::LeftButton, {}, QPoint(30, 20));
  // Settle lets the fisheye finish before the picture is compared.
  testing::Settle(*w);
  EXPECT_NE(Child<TImage>(*w, "Image0")->cursor().shape(), Qt::PointingHandCursor);
  // The clicked point (30, 20) becomes the fisheye's centre.
  EXPECT_TRUE(SamePixels(Source(*w), *FisheyeBitmap(picture, 30, 20, 0, 0)));
}

TEST(FisheyePick, APreviewRunEndsIt) {
  auto w = ShownMainWin();
  ShowPicture(*w, Gradient(60, 40));
  testing::RunMenu(*w, Item(*w, "EditFisheyeEM"));
  // SetJPEGOptions starts a preview run, and the pick must end with it.
  Access(*w).SetJPEGOptions();
  testing::Settle(*w);
  EXPECT_NE(Child<TImage>(*w, "Image0")->cursor().shape(), Qt::PointingHandCursor);
}

// ---- angle box ----

TEST(AngleBox, EnterRotatesByTheLeadingNumberEscClosesTheTextStays) {
  struct Case {
    const char* text;
    double degrees;
  };
  // Only the leading number counts: "-15 度" gives -15, "+15" gives 15, and text without a number
  // gives 0.
  for (const Case c : {Case{"-15 度", -15}, Case{"+15", 15}, Case{"abc", 0}}) {
    SCOPED_TRACE(c.text);
    // Each case gets a fresh window, so rotations do not add up between cases.
    auto w = ShownMainWin();
    const TBitmap picture = Gradient(80, 50);
    ShowPicture(*w, picture);
    // The window is made active so the focus check below reads this window's focus.
    QApplication::setActiveWindow(w.get());
    testing::RunMenu(*w, Item(*w, "EditRotateVM"));
    ASSERT_TRUE(Child<QComboBox>(*w, "RotateCombo")->isVisible());
    // While the angle box is open, it takes the view's place.
    EXPECT_FALSE(Child<TImage>(*w, "Image0")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Child<QComboBox>(*w, "RotateCombo"));
    Child<QComboBox>(*w, "RotateCombo")->setEditText(c.text);
    PressKey(*w, Qt::Key_Return);
    testing::Settle(*w);
    EXPECT_FALSE(Child<QComboBox>(*w, "RotateCombo")->isVisible());
    EXPECT_TRUE(Child<TImage>(*w, "Image0")->isVisible());
    EXPECT_TRUE(SamePixels(Source(*w), *RotateBitmapByAngle(picture, c.degrees)));
    // Opened again and closed with Esc, the box must still show the text that was entered before.
    testing::RunMenu(*w, Item(*w, "EditRotateVM"));
    PressKey(*w, Qt::Key_Escape);
    EXPECT_FALSE(Child<QComboBox>(*w, "RotateCombo")->isVisible());
    EXPECT_EQ(Child<QComboBox>(*w, "RotateCombo")->currentText(), c.text);
  }
}

// The box selects its whole text when it takes the focus, so what the user types replaces the
// old angle instead of going after it.
TEST(AngleBox, TypingReplacesTheTextItShows) {
  auto w = ShownMainWin();
  TBitmap expected = Gradient(60, 40);
  ShowPicture(*w, expected);
  QApplication::setActiveWindow(w.get());
  // The second angle is typed over the text the first one left in the box.
  for (const char* typed : {"-15", "+30"}) {
    SCOPED_TRACE(typed);
    testing::RunMenu(*w, Item(*w, "EditRotateVM"));
    ASSERT_EQ(QApplication::focusWidget(), Child<QComboBox>(*w, "RotateCombo"));
    QTest::keyClicks(QApplication::focusWidget(), typed);
    // The box may complete the typed number to an item of its list ("-15 度").
    EXPECT_TRUE(Child<QComboBox>(*w, "RotateCombo")->currentText().startsWith(typed));
    PressKey(*w, Qt::Key_Return);
    testing::Settle(*w);
    // expected builds up both turns, because the second rotation works on the picture the first
    // one made.
    expected = *RotateBitmapByAngle(expected, AngleFromText(typed));
    EXPECT_TRUE(SamePixels(Source(*w), expected));
  }
}

// An edit, an open or a paste ends a trim, a fisheye pick and the angle box, so none of them
// later acts on a picture it was not started on.
TEST(PictureTools, AnEditAnOpenOrAPasteEndsThem) {
  struct Tool {
    const char* name;
    const char* item;
    bool (*on)(TMainWin& w);
  };
  const Tool tools[] = {
      {"trim", "EditTrimM", [](TMainWin& w) { return Child<TPaintBox>(w, "TrimPB")->isVisible(); }},
      {"fisheye pick", "EditFisheyeEM",
       [](TMainWin& w) {
         // WA_SetCursor shows that the view has its own cursor set, so a hand from elsewhere does
         // not count.
         return Child<TImage>(w, "Image0")->testAttribute(Qt::WA_SetCursor) &&
                Child<TImage>(w, "Image0")->cursor().shape() == Qt::PointingHandCursor;
       }},
      {"angle box", "EditRotateVM",
       [](TMainWin& w) {
         // The tool also counts as on when the view is still hidden after the box has gone.
         return Child<QComboBox>(w, "RotateCombo")->isVisible() ||
                !Child<TImage>(w, "Image0")->isVisible();
       }},
  };
  testing::TempDir dir;
  Gradient(30, 20).SaveToFile(dir.File("other.bmp"));
  // Open is given the file in Windows path form.
  const QString other = QString::fromStdString(ToWindowsPath(dir.File("other.bmp")));
  struct Ender {
    const char* name;
    std::function<void(TMainWin& w)> run;
  };
  const Ender enders[] = {
      {"quarter turn", [](TMainWin& w) { testing::RunMenu(w, Item(w, "EditRotateL90M")); }},
      {"paste",
       [](TMainWin& w) {
         // The pasted 7 × 5 image differs from the 80 × 50 picture on show.
         QImage image(7, 5, QImage::Format_RGB32);
         image.fill(QColor(10, 20, 30));
         QGuiApplication::clipboard()->setImage(image);
         testing::RunMenu(w, Item(w, "EditPaste"));
       }},
      {"open", [&other](TMainWin& w) { testing::Open(w, other); }},
  };
  for (const Tool& tool : tools) {
    for (const Ender& ender : enders) {
      SCOPED_TRACE(std::string(tool.name) + " ended by " + ender.name);
      // Each of the 3 × 3 pairs gets a fresh window.
      auto w = ShownMainWin();
      ShowPicture(*w, Gradient(80, 50), true);
      testing::RunMenu(*w, Item(*w, tool.item));
      ASSERT_TRUE(tool.on(*w));
      // For trim, one corner is set first, so the trim is ended halfway through.
      if (std::string_view(tool.item) == "EditTrimM")
        QTest::mouseClick(Child<TPaintBox>(*w, "TrimPB"), Qt::LeftButton, {}, {10, 10});
      ender.run(*w);
      EXPECT_FALSE(tool.on(*w));
      // The view must show again even after the angle box, which hides it.
      EXPECT_TRUE(Child<TImage>(*w, "Image0")->isVisible());
    }
  }
}

// With no picture shown, none of the three tools may start.
TEST(EditOnEmptyView, ToolsDoNotStart) {
  auto w = ShownMainWin();
  for (QAction* item :
       {Item(*w, "EditTrimM"), Item(*w, "EditFisheyeEM"), Item(*w, "EditRotateVM")}) {
    testing::RunMenu(*w, item);
  }
  EXPECT_FALSE(Child<TPaintBox>(*w, "TrimPB")->isVisible());
  EXPECT_FALSE(Child<QComboBox>(*w, "RotateCombo")->isVisible());
  EXPECT_NE(Child<TImage>(*w, "Image0")->cursor().shape(), Qt::PointingHandCursor);
}

}  // namespace
}  // namespace pelora
