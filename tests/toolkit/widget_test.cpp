/*
 * Exercises the toolkit's widget helpers and shell helpers under gtest, with each test first
 * calling EnsureApplication so a Qt application object exists. ClickCounter records every mouse
 * press and release it receives, so the click tests can check the synthesized event's type,
 * position, buttons and modifiers. The placement, mapping and show tests compare widget positions
 * against screen or parent geometry. The shell tests check clipboard text, and check the open-file
 * record against a fixed mount table injected through SetMountTableSource and cleared at the end.
 */
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <vector>

#include <gtest/gtest.h>

#include "../support/qt_app.h"

#include "platform/fs/drives.h"
#include "platform/shell/clipboard_text.h"
#include "platform/shell/file_dialog.h"
#include "toolkit/qt/widget_helpers.h"

namespace pelora {
namespace {

using testing::EnsureApplication;

class ClickCounter : public QWidget {
 public:
  struct Seen {
    QEvent::Type type;
    QPoint pos;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
  };
  // Filled in arrival order, so for one click index 0 is the press and index 1 the release.
  std::vector<Seen> events;

 protected:
  void mousePressEvent(QMouseEvent* e) override { Record(e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Record(e); }

 private:
  void Record(QMouseEvent* e) {
    events.push_back({e->type(), e->position().toPoint(), e->buttons(), e->modifiers()});
  }
};

TEST(WidgetHelpers, ClickControlSendsPressAndRelease) {
  EnsureApplication();
  ClickCounter target;
  target.resize(50, 50);
  // With ssRight in the state, the press is expected to report Left and Right held, and the
  // release only Right.
  ASSERT_TRUE(ClickControl(&target, ssShift | ssCtrl | ssRight, 7, 9));
  ASSERT_EQ(target.events.size(), 2u);
  EXPECT_EQ(target.events[0].type, QEvent::MouseButtonPress);
  EXPECT_EQ(target.events[0].pos, QPoint(7, 9));
  EXPECT_EQ(target.events[0].buttons, Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(target.events[0].modifiers, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(target.events[1].type, QEvent::MouseButtonRelease);
  EXPECT_EQ(target.events[1].buttons, Qt::RightButton);
  EXPECT_TRUE(ClickControl(&target, kShiftNow, 1, 1));
  EXPECT_EQ(target.events.size(), 4u);
  // A null target is refused with false.
  EXPECT_FALSE(ClickControl(nullptr, 0, 1, 1));
}

TEST(WidgetHelpers, ClickControlSendsNothingWhileTheLeftButtonIsHeld) {
  EnsureApplication();
  QWidget other;
  other.resize(20, 20);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  // Holds the left button on a different widget so the application-wide button state reports Left
  // pressed; the button is released at the end so it is not left down.
  QTest::mousePress(&other, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ClickCounter target;
  if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    GTEST_SKIP() << "the platform does not keep the button state";
  }
  EXPECT_FALSE(ClickControl(&target, 0, 1, 1));
  EXPECT_TRUE(target.events.empty());
  QTest::mouseRelease(&other, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

TEST(WidgetHelpers, PlaceControlKeepsAFormOnTheScreen) {
  EnsureApplication();
  const int screen_width = QGuiApplication::primaryScreen()->geometry().width();
  const int screen_height = QGuiApplication::primaryScreen()->geometry().height();
  QWidget form;
  form.resize(100, 80);
  struct Case {
    int x, y, mode;
    QPoint expected;
  };
  // Form is 100x80: at x = screen_width - 50, mode 512 pulls it back to screen_width - 100 so its
  // right edge meets the screen edge, and (-20,-5) becomes (0,0); modes 256 and 0 leave the point
  // as given, and 2048 on a parentless form clamps like 512.
  const std::vector<Case> cases = {
      {screen_width - 50, 10, 512, {screen_width - 100, 10}},
      {-20, -5, 512, {0, 0}},
      {10, screen_height - 10, 512, {10, screen_height - 80}},
      {-20, -5, 256, {-20, -5}},
      {-20, -5, 0, {-20, -5}},
      {screen_width - 50, 3, 2048, {screen_width - 100, 3}},
  };
  for (const Case& c : cases) {
    PlaceControl(&form, c.x, c.y, c.mode);
    EXPECT_EQ(form.pos(), c.expected) << c.x << "," << c.y << " mode " << c.mode;
  }
  PlaceControl(nullptr, 0, 0, 512);
}

TEST(WidgetHelpers, PlaceControlInsideTheParent) {
  EnsureApplication();
  QWidget parent;
  parent.resize(200, 100);
  QWidget child(&parent);
  child.resize(50, 30);
  // Child 50x30 in a 200x100 parent: (180,90) is pulled back to (150,70) so its far corner touches
  // the parent's; mode 1024 below keeps the raw (180,90).
  PlaceControl(&child, 180, 90, 2048);
  EXPECT_EQ(child.pos(), QPoint(150, 70));
  PlaceControl(&child, -10, -10, 2048);
  EXPECT_EQ(child.pos(), QPoint(0, 0));
  PlaceControl(&child, 180, 90, 1024);
  EXPECT_EQ(child.pos(), QPoint(180, 90));
  // Mode 256 takes the point as screen coordinates and maps it into the parent, so the child lands
  // at (12,13).
  const QPoint screen = parent.mapToGlobal(QPoint(12, 13));
  PlaceControl(&child, screen.x(), screen.y(), 256);
  EXPECT_EQ(child.pos(), QPoint(12, 13));
}

TEST(WidgetHelpers, MapPointAndCursorPosition) {
  EnsureApplication();
  QWidget parent;
  parent.resize(200, 100);
  QWidget child(&parent);
  child.move(30, 40);
  const TPoint in_parent = MapPoint(TPoint{5, 6}, &child, &parent);
  EXPECT_EQ(in_parent, (TPoint{35, 46}));
  const QPoint global = child.mapToGlobal(QPoint(5, 6));
  EXPECT_EQ(MapPoint(TPoint{5, 6}, &child, nullptr), (TPoint{global.x(), global.y()}));
  EXPECT_EQ(MapPoint(TPoint{global.x(), global.y()}, nullptr, &child), (TPoint{5, 6}));
  // Both reads use the live cursor, so the check assumes it does not move between the calls.
  const TPoint screen = CursorPosIn(nullptr);
  const TPoint local = CursorPosIn(&child);
  EXPECT_EQ(MapPoint(local, &child, nullptr), screen);
}

TEST(WidgetHelpers, ShowFormAtShowsRaisesAndCloses) {
  EnsureApplication();
  QWidget form;
  form.resize(100, 80);
  // Mode 0 shows the form and keeps it on screen, so (-20,-20) becomes (0,0); mode 1 below hides
  // it.
  ShowFormAt(&form, -20, -20, 0);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.pos(), QPoint(0, 0));
  ShowFormAt(&form, 5, 5, 0);
  EXPECT_TRUE(form.isVisible());
  ShowFormAt(&form, 5, 5, 1);
  EXPECT_FALSE(form.isVisible());
  ShowFormAt(nullptr, 0, 0, 0);
  EXPECT_EQ(ShowFormModalAt(nullptr, 0, 0, 0), 0);

  QDialog dialog;
  dialog.resize(60, 40);
  // The zero-delay timer fires only once the modal loop runs, so done(7) ends it and 7 is
  // returned.
  QTimer::singleShot(0, &dialog, [&dialog] { dialog.done(7); });
  EXPECT_EQ(ShowFormModalAt(&dialog, -30, -30, 0), 7);
  EXPECT_EQ(dialog.pos(), QPoint(0, 0));
  // An already visible dialog is not run again and yields 0.
  dialog.show();
  EXPECT_EQ(ShowFormModalAt(&dialog, 0, 0, 0), 0);
}

TEST(ShellHelpers, CopyTextToClipboard) {
  EnsureApplication();
  // Empty text is refused; the non-ASCII path checks that UTF-8 survives the round trip.
  EXPECT_FALSE(CopyTextToClipboard(""));
  ASSERT_TRUE(CopyTextToClipboard("C:\\写真\\a.jpg"));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "C:\\写真\\a.jpg");
}

TEST(ShellHelpers, OpenFileNameRecord) {
  // With only the root mounted, /pic/b.JPG comes back as C:\pic\b.JPG.
  SetMountTableSource([] { return std::string("/dev/vda / ext4 rw 0 0\n"); });
  TOpenFileName record = InitOpenFileName(
      nullptr, "a.jpg", 260, {{"JPEG画像(*.JPG *.JPEG)", "*.JPG;*.JPEG"}, {"すべて(*.*)", "*.*"}},
      "C:\\pic", "jpg", "保存ファイルを指定", OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
  EXPECT_EQ(record.filterIndex, 1);
  EXPECT_EQ(record.maxFile, 260u);
  // Semicolon-separated patterns become space-separated and *.* becomes *.
  EXPECT_EQ(QtFilterText(record.filters), "JPEG画像(*.JPG *.JPEG) (*.JPG *.JPEG);;すべて(*.*) (*)");
  ASSERT_TRUE(TakeDialogResult(record, "/pic/b.JPG", 0));
  EXPECT_EQ(record.file, "C:\\pic\\b.JPG");
  // .JPG matches the default extension jpg regardless of case, so the flag stays clear.
  EXPECT_EQ(record.flags & OFN_EXTENSIONDIFFERENT, 0u);
  // The passed index 1 is 0-based, giving filterIndex 2; .bmp differs from jpg and sets the flag.
  ASSERT_TRUE(TakeDialogResult(record, "/pic/b.bmp", 1));
  EXPECT_EQ(record.filterIndex, 2);
  EXPECT_NE(record.flags & OFN_EXTENSIONDIFFERENT, 0u);
  // Names over maxFile 260 or containing a backslash are rejected and leave record.file at the
  // last accepted path.
  EXPECT_FALSE(TakeDialogResult(record, "/pic/" + std::string(300, 'x'), 0));
  EXPECT_FALSE(TakeDialogResult(record, "/pic/back\\slash.jpg", 0));
  EXPECT_EQ(record.file, "C:\\pic\\b.bmp");
  SetMountTableSource(nullptr);
}

}  // namespace
}  // namespace pelora
