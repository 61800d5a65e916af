/*
 * Tests moving the widgets that lie inside a frame widget onto another parent and back again.
 * CollectControlsInRect gathers the children wholly inside a rectangle, and MoveControlsInRect
 * shifts them. KWFramer reparents a frame and its enclosed siblings to a target, offset so the
 * frame lands at a given point. Unframe, a second Frame or destruction puts them back on their old
 * parent at their old positions. Every test uses the same Form layout.
 */
#include <QWidget>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/qt/framer.h"

namespace pelora {
namespace {

// A form with a frame at (10, 20, 110, 70), a control touching its edges, one inside, one
// sticking out by one pixel at the bottom right, and a second frame elsewhere with one control.
struct Form {
  // Put takes x, y, width and height, so the frame spans (10,20) to (110,70) and sticking_out ends
  // at (111,70).
  Form() {
    form.resize(400, 300);
    target.resize(200, 150);
    Put(frame, 10, 20, 100, 50);
    Put(touching, 10, 20, 100, 50);
    Put(inside, 30, 30, 20, 10);
    Put(sticking_out, 60, 40, 51, 30);
    Put(frame2, 200, 100, 50, 50);
    Put(inside2, 210, 110, 10, 10);
  }
  void Put(QWidget& w, int x, int y, int width, int height) {
    w.setParent(&form);
    w.setGeometry(x, y, width, height);
  }
  QWidget form;
  QWidget target;
  // Declared after form, these children are destroyed before their parent.
  QWidget frame, touching, inside, sticking_out, frame2, inside2;
};

TEST(CollectControlsInRect, TakesControlsWhollyInsideEdgesIncluded) {
  Form f;
  std::set<QWidget*> controls;
  // Touching's right and bottom edges equal the rectangle's, so it counts as inside; sticking_out,
  // one pixel past, does not.
  EXPECT_EQ(CollectControlsInRect(controls, &f.form, Rect(10, 20, 110, 70)), 3);
  EXPECT_EQ(controls, (std::set<QWidget*>{&f.frame, &f.touching, &f.inside}));
  // The count covers only newly added widgets: all three are already in the set, so the result is
  // 0.
  EXPECT_EQ(CollectControlsInRect(controls, &f.form, Rect(10, 20, 110, 70)), 0);
  EXPECT_EQ(CollectControlsInRect(controls, nullptr, Rect(0, 0, 1000, 1000)), 0);
}

TEST(MoveControlsInRect, MovesAWholeDialogOutOfSight) {
  Form f;
  // The rectangle holds every child, including the second frame, so all of them move 4096 up.
  MoveControlsInRect(&f.form, Rect(-100, -100, 2048, 1536), 0, -4096);
  EXPECT_EQ(f.frame.pos(), QPoint(10, 20 - 4096));
  EXPECT_EQ(f.sticking_out.pos(), QPoint(60, 40 - 4096));
  EXPECT_EQ(f.inside2.pos(), QPoint(210, 110 - 4096));
}

TEST(KWFramer, FramesTheControlsInsideAndPutsThemBack) {
  Form f;
  KWFramer framer;
  // The offset is the target point minus the frame's position: (0,0) minus (10,20) gives
  // (-10,-20). Inside at (30,30) lands at (20,10).
  framer.Frame(&f.frame, &f.target, TPoint{0, 0});
  EXPECT_TRUE(framer.Framing());
  EXPECT_EQ(framer.Offset(), (TPoint{-10, -20}));
  EXPECT_EQ(f.frame.parentWidget(), &f.target);
  EXPECT_EQ(f.frame.pos(), QPoint(0, 0));
  EXPECT_EQ(f.touching.parentWidget(), &f.target);
  EXPECT_EQ(f.inside.pos(), QPoint(20, 10));
  EXPECT_EQ(f.sticking_out.parentWidget(), &f.form);
  EXPECT_EQ(f.sticking_out.pos(), QPoint(60, 40));
  EXPECT_EQ(f.target.children().front(), &f.frame);  // the frame is at the back
  const std::set<QWidget*> framed{&f.frame, &f.touching, &f.inside};
  // Framed() lists the widgets in the same order as a std::set of their pointers.
  EXPECT_EQ(framer.Framed(), std::vector<QWidget*>(framed.begin(), framed.end()));

  // Unframe restores parents and positions and clears the frame control, but keeps the last
  // offset.
  framer.Unframe();
  EXPECT_FALSE(framer.Framing());
  EXPECT_EQ(framer.FrameControl(), nullptr);
  EXPECT_EQ(framer.Offset(), (TPoint{-10, -20}));
  EXPECT_EQ(f.inside.parentWidget(), &f.form);
  EXPECT_EQ(f.inside.pos(), QPoint(30, 30));
  EXPECT_EQ(f.frame.pos(), QPoint(10, 20));
}

TEST(KWFramer, AFrameAtTheOriginIsReparentedButNotMoved) {
  Form f;
  KWFramer framer;
  // The target point equals the frame's own position, so the offset is zero and positions stay as
  // they were.
  framer.Frame(&f.frame, &f.target, TPoint{10, 20});
  EXPECT_EQ(f.inside.parentWidget(), &f.target);
  EXPECT_EQ(f.inside.pos(), QPoint(30, 30));
  EXPECT_EQ(f.frame.pos(), QPoint(10, 20));
}

TEST(KWFramer, FramingAgainLeavesOnlyTheSecondPanelMoved) {
  Form f;
  KWFramer framer;
  framer.Frame(&f.frame, &f.target, TPoint{0, 0});
  // Framing a second frame first puts the first one's controls back.
  framer.Frame(&f.frame2, &f.target, TPoint{0, 0});
  EXPECT_EQ(f.inside.parentWidget(), &f.form);
  EXPECT_EQ(f.inside.pos(), QPoint(30, 30));
  EXPECT_EQ(f.inside2.parentWidget(), &f.target);
  EXPECT_EQ(f.inside2.pos(), QPoint(10, 10));
}

TEST(KWFramer, NothingIsFramedWithoutParents) {
  Form f;
  QWidget orphan;
  KWFramer framer;
  // A frame without a parent is remembered as the frame control, but nothing is framed; a null
  // target also frames nothing.
  framer.Frame(&orphan, &f.target, TPoint{0, 0});
  EXPECT_FALSE(framer.Framing());
  EXPECT_EQ(framer.FrameControl(), &orphan);
  framer.Frame(&f.frame, nullptr, TPoint{0, 0});
  EXPECT_FALSE(framer.Framing());
  EXPECT_EQ(f.inside.parentWidget(), &f.form);
}

TEST(KWFramer, DestructionPutsTheControlsBackAndSkipsDestroyedOnes) {
  Form f;
  auto* doomed = new QWidget(&f.form);
  doomed->setGeometry(40, 40, 5, 5);
  {
    KWFramer framer;
    framer.Frame(&f.frame, &f.target, TPoint{0, 0});
    EXPECT_EQ(doomed->parentWidget(), &f.target);
    // Deleting a widget while it is framed removes it from the target; the framer's destructor
    // must restore the rest without touching it.
    delete doomed;
  }
  EXPECT_EQ(f.inside.parentWidget(), &f.form);
  EXPECT_EQ(f.inside.pos(), QPoint(30, 30));
}

}  // namespace
}  // namespace pelora
