/*
 * Tests the TSizeF dialog's pages and the toolkit controls behind them: the resize/reduce page,
 * the emboss page and the busy animation, plus the light ring, slide knob, window region and
 * animated strip. A modal page is driven by a zero-delay single-shot timer that fires inside its
 * modal loop, works the widgets and then leaves by a button or the close box. Afterwards the test
 * checks the values written back through the reference arguments and the boolean result. Controls
 * belonging to other pages are expected to be hidden and moved out of the client area, and the
 * dialog can be shown again and again.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "imaging/qt/size_dialog.h"
#include "platform/input_limits.h"
#include "toolkit/qt/animate_bitmap.h"
#include "toolkit/qt/radio_ring.h"
#include "toolkit/qt/slide_knob.h"
#include "toolkit/qt/speed_button.h"
#include "toolkit/qt/window_region.h"

namespace pelora {
namespace {

// Runs `inside` once the modal page is up, then leaves it by `button` (none: the close box).
void WhileModal(TSizeF& dialog, const std::function<void()>& inside, TSpeedButton* button) {
  // Using the dialog as context means the lambda runs once the dialog's modal loop processes
  // events; `inside` is copied because the caller's function object may be gone by then.
  QTimer::singleShot(0, &dialog, [&dialog, inside, button] {
    inside();
    if (button != nullptr) {
      button->click();
    } else {
      dialog.close();
    }
  });
}

// Processes events until `done` holds, at most five seconds; false when it never did.
bool EventuallyTrue(const std::function<bool()>& done) {
  // Each pass processes events for at most 20 ms, so a frame change or thread exit on another
  // thread can be observed.
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Types into a size box and commits it, as leaving the box does (Enter would also confirm).
void TypeAndCommit(TSizeF& dialog, QComboBox* box, const QString& text) {
  box->lineEdit()->selectAll();
  box->lineEdit()->setText(text);
  // CommitSizeBox runs the same validation and aspect coupling as leaving the box, without needing
  // focus changes.
  dialog.CommitSizeBox(box);
}

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// The constructor starts at 320 × 240, but showing the page loads the given size and lists half,
// same and double of it.
TEST(TSizeF, ResizePageOpensWithThePictureSize) {
  TSizeF dialog;
  int w = 640, h = 480, colors = 0;
  QSize client;
  QString caption;
  WhileModal(
      dialog,
      [&] {
        client = dialog.size();
        caption = dialog.windowTitle();
        EXPECT_EQ(dialog.WidthCombo->currentText(), "640");
        EXPECT_EQ(dialog.HeightCombo->currentText(), "480");
        EXPECT_EQ(Items(dialog.WidthCombo), QStringList({"320", "640", "1280"}));
        EXPECT_EQ(Items(dialog.HeightCombo), QStringList({"240", "480", "960"}));
        EXPECT_EQ(dialog.NumColorCombo->currentText(), QString::fromUtf8("変更なし"));
        EXPECT_EQ(dialog.WidthCombo->pos(), QPoint(8, 20));
        EXPECT_EQ(dialog.OkSB->pos(), QPoint(176, 68));
        EXPECT_TRUE(dialog.OkSB->isVisible());
        // Emboss controls must be both hidden and placed outside the client rectangle while the
        // resize page is up.
        EXPECT_FALSE(dialog.rect().intersects(dialog.EmbossLightPB->geometry()));
        EXPECT_TRUE(dialog.EmbossLightPB->isHidden());
      },
      dialog.OkSB);
  ASSERT_TRUE(dialog.ShowResizeDialog(w, h, colors));
  EXPECT_EQ(client, QSize(252, 135));
  EXPECT_EQ(caption, QString::fromUtf8("サイズ変更または減色処理"));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // The unchanged-colours entry returns -1 rather than a count.
  EXPECT_EQ(colors, -1);
  EXPECT_EQ(dialog.Page(), TSizeF::kPageNone);
  EXPECT_EQ(dialog.Hint(), " KW-Pelora");
  // Closing the page moves its controls far off and hides them again.
  EXPECT_LT(dialog.WidthCombo->y(), -4000);  // back out of sight
  EXPECT_TRUE(dialog.WidthCombo->isHidden());
}

// Start values before any page has been shown: 18 colour entries ending at 256, ring at position
// 0, knob at 1.
TEST(TSizeF, ControlsHaveTheirCaptionsHintsAndStartValues) {
  TSizeF dialog;
  EXPECT_EQ(dialog.WidthTitle->text(), QString::fromUtf8("幅 pixel"));
  EXPECT_EQ(dialog.HeightTitle->text(), QString::fromUtf8("高 pixel"));
  EXPECT_EQ(dialog.WidthCombo->currentText(), "320");
  EXPECT_EQ(dialog.HeightCombo->currentText(), "240");
  EXPECT_EQ(dialog.WidthCombo->toolTip(), QString::fromUtf8("幅をpixel単位で指定する"));
  EXPECT_TRUE(dialog.KeepAspectCB->isChecked());
  EXPECT_TRUE(dialog.AnalogCB->isChecked());
  EXPECT_TRUE(dialog.NoMachbandCB->isChecked());
  EXPECT_TRUE(dialog.ReduceColorRB2->isChecked());
  EXPECT_EQ(dialog.ReduceColorRB1->text(), QString::fromUtf8("減色法"));
  EXPECT_EQ(dialog.NumColorCombo->count(), 18);
  EXPECT_EQ(dialog.NumColorCombo->itemText(17), "256");
  EXPECT_EQ(dialog.OkSB->text(), QString::fromUtf8("ＯＫ"));
  EXPECT_EQ(dialog.CancelSB->text(), QString::fromUtf8("キャンセル"));
  EXPECT_EQ(dialog.EmbossLightPB->size(), QSize(55, 55));
  EXPECT_EQ(dialog.EmbossVolumePB->size(), QSize(19, 55));
  EXPECT_EQ(dialog.LightRing().Position(), 0);
  EXPECT_EQ(dialog.DepthKnob().Value(), 1);
  EXPECT_EQ(dialog.Page(), TSizeF::kPageNone);
}

TEST(TSizeF, KeepAspectCarriesAWidthToTheHeight) {
  TSizeF dialog;
  int w = 640, h = 480, colors = 0;
  WhileModal(
      dialog,
      [&] {
        dialog.WidthCombo->setFocus();
        TypeAndCommit(dialog, dialog.WidthCombo, "100");
        // The aspect comes from 640 : 480, so width 100 gives 100 × 480 / 640 = 75, and height 300
        // gives width 400.
        EXPECT_EQ(dialog.HeightCombo->currentText(), "75");
        TypeAndCommit(dialog, dialog.HeightCombo, "300");
        EXPECT_EQ(dialog.WidthCombo->currentText(), "400");
      },
      dialog.OkSB);
  ASSERT_TRUE(dialog.ShowResizeDialog(w, h, colors));
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
}

TEST(TSizeF, TickingKeepAspectCommitsTheWidth) {
  TSizeF dialog;
  int w = 640, h = 480, colors = 0;
  WhileModal(
      dialog,
      [&] {
        dialog.KeepAspectCB->setChecked(false);
        TypeAndCommit(dialog, dialog.WidthCombo, "320");
        EXPECT_EQ(dialog.HeightCombo->currentText(), "480");
        dialog.KeepAspectCB->setChecked(true);
        // Ticking the box recomputes the height from the current width: 320 × 480 / 640 = 240.
        EXPECT_EQ(dialog.HeightCombo->currentText(), "240");
      },
      dialog.OkSB);
  ASSERT_TRUE(dialog.ShowResizeDialog(w, h, colors));
  EXPECT_EQ(h, 240);
}

TEST(TSizeF, UnusableSizesRestoreThePreviousValue) {
  // Non-numeric, zero, negative, empty and beyond-int entries all fall back to the previous value.
  for (const char* typed : {"abc", "0", "-5", "", "99999999999"}) {
    TSizeF dialog;
    int w = 640, h = 480, colors = 0;
    WhileModal(
        dialog,
        [&] {
          TypeAndCommit(dialog, dialog.WidthCombo, typed);
          EXPECT_EQ(dialog.WidthCombo->currentText(), "640") << typed;
          // The height staying at 480 shows that no aspect recomputation ran from the rejected
          // width.
          EXPECT_EQ(dialog.HeightCombo->currentText(), "480") << typed;
        },
        dialog.OkSB);
    ASSERT_TRUE(dialog.ShowResizeDialog(w, h, colors));
    EXPECT_EQ(w, 640) << typed;
  }
}

TEST(TSizeF, OkCommitsTheFocusedBoxAndCancelReturnsFalse) {
  TSizeF dialog;
  dialog.KeepAspectCB->setChecked(false);
  int w = 640, h = 480, colors = 0;
  WhileModal(
      dialog,
      [&] {
        dialog.HeightCombo->setFocus();
        // Text is set without committing; OK itself must commit the focused box, and with aspect
        // off the width stays 640.
        dialog.HeightCombo->lineEdit()->setText("123");
      },
      dialog.OkSB);
  ASSERT_TRUE(dialog.ShowResizeDialog(w, h, colors));
  EXPECT_EQ(h, 123);
  WhileModal(
      dialog, [] {}, dialog.CancelSB);
  EXPECT_FALSE(dialog.ShowResizeDialog(w, h, colors));
  WhileModal(
      dialog, [] {}, nullptr);
  EXPECT_FALSE(dialog.ShowResizeDialog(w, h, colors));
  EXPECT_EQ(dialog.result(), kCloseCancel);
}

// Enter in any box of the resize page confirms it as OK does, after committing the box.
TEST(TSizeF, EnterConfirmsTheResizePage) {
  struct Case {
    bool in_width_box;
    const char* typed;
    int w, h, colors;
  };
  // The first case shows that Enter in the width box commits 100 and carries 75 to the height; the
  // second shows that typing 16 in the colour box sets the count and leaves the size unchanged.
  for (const Case c : {Case{true, "100", 100, 75, -1}, Case{false, "16", 640, 480, 16}}) {
    TSizeF dialog;
    int w = 640, h = 480, colors = 0;
    QTimer::singleShot(0, &dialog, [&] {
      QComboBox* box = c.in_width_box ? dialog.WidthCombo : dialog.NumColorCombo;
      box->setFocus();
      box->lineEdit()->selectAll();
      QTest::keyClicks(box->lineEdit(), c.typed);
      QTest::keyClick(box->lineEdit(), Qt::Key_Return);
      // Not closed by Enter: the close box cancels.
      if (dialog.isVisible()) dialog.close();
    });
    ASSERT_TRUE(dialog.ShowResizeDialog(w, h, colors)) << c.typed;
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(colors, c.colors);
  }
}

// A size with more pixels than a picture may have is refused before anything is allocated: the
// page stays open and says what the limit is.
TEST(TSizeF, SizesBeyondThePixelLimitAreRefused) {
  TSizeF dialog;
  int w = 640, h = 480, colors = 0;
  QString message;
  bool stayed_open = false;
  QTimer::singleShot(0, &dialog, [&] {
    TypeAndCommit(dialog, dialog.WidthCombo, "20000");  // 20000 × 15000
    dialog.OkSB->click();
    stayed_open = dialog.isVisible();
    // The refusal shows a message box, found by object name among the dialog's children and closed
    // here so the page can continue.
    if (auto* box = dialog.findChild<QMessageBox*>("SizeLimitMessage")) {
      message = box->text();
      box->close();
    }
    // 20000 × 15000 is 300,000,000 pixels and is refused, while 16384 × 12288 is 201,326,592
    // pixels and is accepted, so the limit lies between them.
    TypeAndCommit(dialog, dialog.WidthCombo, "16384");  // 16384 × 12288 is within it
    dialog.OkSB->click();
    if (dialog.isVisible()) dialog.close();
  });
  ASSERT_TRUE(dialog.ShowResizeDialog(w, h, colors));
  EXPECT_TRUE(stayed_open);
  EXPECT_TRUE(message.contains(QString::number(kPicturePixelLimit))) << message.toStdString();
  EXPECT_EQ(w, 16384);
  EXPECT_EQ(h, 12288);
}

TEST(TSizeF, EmbossPageTakesArrowKeysAndEnter) {
  TSizeF dialog;
  int direction = -1, depth = -1;
  QTimer::singleShot(0, &dialog, [&] {
    // Both boxes need strong focus, or the arrow keys would not reach them.
    EXPECT_EQ(dialog.EmbossLightPB->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(dialog.EmbossVolumePB->focusPolicy(), Qt::StrongFocus);
    dialog.EmbossLightPB->setFocus();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Left})
      QTest::keyClick(dialog.EmbossLightPB, key);
    dialog.EmbossVolumePB->setFocus();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Up, Qt::Key_Up,
                              Qt::Key_Up, Qt::Key_Up, Qt::Key_Left})
      QTest::keyClick(dialog.EmbossVolumePB, key);
    // Enter on the emboss page confirms it as OK does; the close fallback would make the call
    // return false.
    QTest::keyClick(dialog.EmbossVolumePB, Qt::Key_Enter);
    if (dialog.isVisible()) dialog.close();
  });
  ASSERT_TRUE(dialog.ShowEmbossDialog(direction, depth));
  EXPECT_EQ(direction, 7);  // 0 → 1 → 2 → 1 → 0 → 7, round the ring
  EXPECT_EQ(depth, 4);      // 1 → 1 → 2 → 3 → 4 → 5 → 5 → 5 → 4, within 1 .. 5
}

TEST(TSizeF, ColourCountIsTheLeadingNumber) {
  struct Case {
    const char* text;
    int colors;
  };
  // Only leading digits count: "16色" gives 16, while "x8" and the no-change text give -1.
  for (const Case c : {Case{"変更なし", -1}, Case{"12", 12}, Case{"2", 2}, Case{"256", 256},
                       Case{"16色", 16}, Case{"x8", -1}}) {
    TSizeF dialog;
    int w = 10, h = 10, colors = 0;
    WhileModal(
        dialog, [&] { dialog.NumColorCombo->setEditText(QString::fromUtf8(c.text)); }, dialog.OkSB);
    ASSERT_TRUE(dialog.ShowResizeDialog(w, h, colors));
    EXPECT_EQ(colors, c.colors) << c.text;
  }
}

TEST(TSizeF, SizesOfZeroOrLessBecomeOne) {
  TSizeF dialog;
  int w = 0, h = -3, colors = 0;
  WhileModal(
      dialog, [] {}, dialog.OkSB);
  ASSERT_TRUE(dialog.ShowResizeDialog(w, h, colors));
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
  // Sizes below one are raised to 1; half of 1 also becomes 1, hence the list 1, 1, 2.
  EXPECT_EQ(Items(dialog.WidthCombo), QStringList({"1", "1", "2"}));
}

// Sending the event directly lets a move carry a held left button, which the knob's drag handling
// reads.
void Press(QWidget* box, QPoint at, QEvent::Type type, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, box->mapToGlobal(at),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(box, &event);
}

TEST(TSizeF, EmbossPageReturnsRingAndKnobAndKeepsThem) {
  TSizeF dialog;
  int direction = -1, depth = -1;
  QSize client;
  WhileModal(
      dialog,
      [&] {
        client = dialog.size();
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("エンボス効果処理"));
        EXPECT_EQ(dialog.EmbossLightPB->pos(), QPoint(92, 26));
        EXPECT_EQ(dialog.OkSB->pos(), QPoint(6, 8));
        EXPECT_FALSE(dialog.rect().intersects(dialog.WidthCombo->geometry()));
        EXPECT_TRUE(dialog.WidthCombo->isHidden());
        EXPECT_FALSE(dialog.EmbossLightPB->isHidden());
        // The centre of the 55 × 55 box is a dead zone and leaves the ring at 0; (27, 10) lies
        // next to position 1's centre at (27, 9).
        QTest::mouseClick(dialog.EmbossLightPB, Qt::LeftButton, {}, QPoint(27, 27));
        EXPECT_EQ(dialog.LightRing().Position(), 0);
        QTest::mouseClick(dialog.EmbossLightPB, Qt::LeftButton, {}, QPoint(27, 10));
        EXPECT_EQ(dialog.LightRing().Position(), 1);
        // A press near the bottom followed by a drag to the top sets the knob to its maximum.
        Press(dialog.EmbossVolumePB, QPoint(9, 50), QEvent::MouseButtonPress, Qt::LeftButton);
        Press(dialog.EmbossVolumePB, QPoint(9, 1), QEvent::MouseMove, Qt::LeftButton);
        EXPECT_EQ(dialog.DepthKnob().Value(), 5);
      },
      dialog.OkSB);
  ASSERT_TRUE(dialog.ShowEmbossDialog(direction, depth));
  EXPECT_EQ(client, QSize(181, 110));
  EXPECT_EQ(direction, 1);
  EXPECT_EQ(depth, 5);
  // Without any input, a second OK returns the ring and knob values kept from the previous show.
  WhileModal(
      dialog, [] {}, dialog.OkSB);
  ASSERT_TRUE(dialog.ShowEmbossDialog(direction, depth));
  EXPECT_EQ(direction, 1);
  EXPECT_EQ(depth, 5);
  WhileModal(
      dialog, [] {}, dialog.CancelSB);
  EXPECT_FALSE(dialog.ShowEmbossDialog(direction, depth));
}

TEST(KWRadioRing, LayoutAndSectorsOfTheLightRing) {
  // Positions run counter-clockwise on screen, starting at the offset of π/4. Position 0 sits at
  // 27 + 18·cos 45° ≈ 40 across and 27 − 12.7 ≈ 14 down, and each later position is 45° further
  // round.
  KWRadioRing ring(8, std::numbers::pi / 4);
  ring.Style = 4;
  const TRingLayout layout = ring.Layout(55, 55);
  EXPECT_EQ(layout.centre, (TPoint{27, 27}));
  EXPECT_EQ(layout.glyph, 13);
  EXPECT_EQ(layout.radius, 18);
  const TPoint expected[8] = {{40, 14}, {27, 9},  {14, 14}, {9, 27},
                              {14, 40}, {27, 45}, {40, 40}, {45, 27}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ring.PositionCentre(layout, i), expected[i]) << i;
    EXPECT_EQ(ring.HitPosition(layout, expected[i]), i) << i;
  }
  struct Hit {
    TPoint at;
    int position;
  };
  // Points within a few pixels of the centre hit nothing (-1); just off centre, the direction
  // decides the position.
  for (const Hit h : {Hit{{27, 27}, -1}, Hit{{29, 30}, -1}, Hit{{25, 24}, -1}, Hit{{30, 27}, 7},
                      Hit{{27, 23}, 1}, Hit{{27, 31}, 5}}) {
    EXPECT_EQ(ring.HitPosition(layout, h.at), h.position) << h.at.x << "," << h.at.y;
  }
}

TEST(KWRadioRing, ClockwiseNumbering) {
  KWRadioRing ring(4, 0);
  ring.Style = kRingClockwise;
  const TRingLayout layout = ring.Layout(40, 40);
  // With clockwise numbering and offset 0, position 1 is a quarter turn down the screen rather
  // than up.
  const TPoint below = ring.PositionCentre(layout, 1);
  EXPECT_GT(below.y, layout.centre.y);
  EXPECT_EQ(ring.HitPosition(layout, below), 1);
}

TEST(KWSlideKnob, LayoutTicksAndValuesOfTheDepthKnob) {
  KWSlideKnob knob(1, 5, 1);
  knob.Style = 132;
  knob.Ticks = 4;
  // The box is taller than wide, so the knob runs vertically. The 48 usable pixels over 4 ticks
  // give tick places every 12 pixels from the inset of 3.
  const TKnobLayout layout = knob.Layout(19, 55);
  EXPECT_TRUE(layout.vertical);
  EXPECT_EQ(layout.half, 3);
  EXPECT_EQ(layout.usable, 48);
  EXPECT_EQ(knob.TickPlaces(layout), (std::vector<int>{3, 15, 27, 39, 51}));
  EXPECT_EQ(knob.KnobPlace(layout), 3);
  knob.SetValue(5);
  EXPECT_EQ(knob.KnobPlace(layout), 51);
  // Along maps screen y the other way round from place order, so the top point gives the maximum 5
  // and the bottom point gives 1.
  EXPECT_EQ(knob.ValueAt(layout, knob.Along(layout, TPoint{9, 0})), 5);
  EXPECT_EQ(knob.ValueAt(layout, knob.Along(layout, TPoint{9, 54})), 1);
  // Place 27, the middle tick, gives the middle value 3.
  EXPECT_EQ(knob.ValueAt(layout, 27), 3);
  // Built as (4, 2, 4), the knob reports a maximum of 4.
  EXPECT_EQ(KWSlideKnob(4, 2, 4).Maximum(), 4);
}

TEST(KWSlideKnob, OnlyTheLeftButtonAloneMovesIt) {
  QWidget box;
  box.resize(19, 55);
  KWSlideKnob knob(1, 5, 1);
  int changes = 0;
  knob.OnChange = [&](TPaintBoxControl*) { ++changes; };
  knob.Attach(&box);
  // A right click or a shifted left click must leave the value alone; only a plain left press
  // moves it.
  QTest::mouseClick(&box, Qt::RightButton, {}, QPoint(9, 1));
  QTest::mouseClick(&box, Qt::LeftButton, Qt::ShiftModifier, QPoint(9, 1));
  EXPECT_EQ(knob.Value(), 1);
  QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(9, 1));
  EXPECT_EQ(knob.Value(), 5);
  // OnChange fires once for the single change from 1 to 5.
  EXPECT_EQ(changes, 1);
  knob.Detach();
  // After Detach, presses on the box no longer reach the knob.
  QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(9, 54));
  EXPECT_EQ(knob.Value(), 5);
}

int ThreadCount() {
  // Counts this process's threads from /proc, so this check is tied to Linux.
  return static_cast<int>(
      QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST(TSizeF, BusyPageAnimatesUntilClosedAndLeavesNoThread) {
  TSizeF dialog;
  const int threads_before = ThreadCount();
  dialog.ShowBusyAnimation(TPoint{30, 40});
  EXPECT_EQ(dialog.size(), QSize(100, 52));
  EXPECT_EQ(dialog.windowTitle(), "KW Pelora");
  EXPECT_EQ(dialog.Page(), TSizeF::kPageBusy);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  // Of the client area only the animation frame is left.
  EXPECT_EQ(dialog.mask().intersected(QRegion(0, 0, 100, 52)), QRegion(20, 10, 64, 26));
  const TAnimateBitmap* animation = dialog.Animation();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->Width(), 64);
  EXPECT_EQ(animation->Height(), 78);
  EXPECT_EQ(animation->PixelFormat(), TPixelFormat::pf4bit);
  EXPECT_EQ(animation->FrameCount(), 3);
  EXPECT_EQ(animation->Delay, 300);
  EXPECT_TRUE(animation->Running());
  // The animation runs on one extra thread while it plays.
  EXPECT_EQ(ThreadCount(), threads_before + 1);
  const int first = animation->CurrentFrame();
  EXPECT_TRUE(EventuallyTrue([&] { return animation->CurrentFrame() != first; }));

  dialog.CloseDialog(kCloseCancel);
  EXPECT_FALSE(animation->Running());
  // Closing the page stops the animation and brings the thread count back to where it started.
  EXPECT_EQ(ThreadCount(), threads_before);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(dialog.mask().isEmpty());
  EXPECT_EQ(dialog.Page(), TSizeF::kPageNone);
  EXPECT_EQ(dialog.result(), kCloseCancel);
}

TEST(TSizeF, ShowingAPageClosesTheBusyPage) {
  TSizeF dialog;
  dialog.ShowBusyAnimation(TPoint{0, 0});
  int w = 5, h = 5, colors = 0;
  WhileModal(
      dialog,
      [&] {
        // Opening the resize page stops the busy animation, clears the mask and drops the
        // stay-on-top flag.
        EXPECT_FALSE(dialog.Animation()->Running());
        EXPECT_TRUE(dialog.mask().isEmpty());
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
      },
      dialog.CancelSB);
  EXPECT_FALSE(dialog.ShowResizeDialog(w, h, colors));
}

TEST(KWRegion, CombinesRectanglesAndHandsThemOver) {
  KWRegion region;
  // Rect takes left, top, right and bottom with exclusive right and bottom edges, so (5, 0, 15,
  // 10) yields the piece from x 10 to 15 after Xor.
  region.Combine(Rect(0, 0, 10, 10), KWRegion::TCombine::Copy);
  region.Combine(Rect(5, 0, 15, 10), KWRegion::TCombine::Xor);
  EXPECT_EQ(region.Region(), QRegion(0, 0, 5, 10) + QRegion(10, 0, 5, 10));
  region.Combine(Rect(0, 0, 3, 3), KWRegion::TCombine::And);
  EXPECT_EQ(region.Region(), QRegion(0, 0, 3, 3));
  region.Combine(Rect(3, 0, 6, 3), KWRegion::TCombine::Or);
  EXPECT_EQ(region.Region(), QRegion(0, 0, 6, 3));
  QWidget window;
  window.resize(20, 20);
  // Handing over sets the window's mask and leaves the region empty.
  region.HandTo(&window);
  EXPECT_EQ(window.mask(), QRegion(0, 0, 6, 3));
  EXPECT_TRUE(region.Region().isEmpty());
}

TEST(TAnimateBitmap, PlaysCyclesInPlaceAndEndsWithItsWindow) {
  TAnimateBitmap strip;
  strip.SetSize(4, 6);
  strip.Vertical = true;
  // 6 rows in frames of 2 give 3 frames.
  strip.FrameSize = 2;
  strip.Delay = 1;
  QWidget window;
  window.resize(10, 10);
  strip.Play(&window, TPoint{1, 1}, QSize(), 2);
  // Playing 2 cycles has already finished when Play returns, ending on frame 2.
  EXPECT_EQ(strip.CurrentFrame(), 2);
  EXPECT_FALSE(strip.Running());
  auto* doomed = new QWidget;
  strip.Play(doomed, TPoint{0, 0}, QSize(), 0);
  EXPECT_TRUE(strip.Running());
  // Deleting the window that is being played on eventually stops the strip.
  delete doomed;
  EXPECT_TRUE(EventuallyTrue([&] { return !strip.Running(); }));
}

}  // namespace
}  // namespace pelora
